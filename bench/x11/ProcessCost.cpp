// SPDX-License-Identifier: MIT
// What a running process costs, measured from outside it: its CPU time, and the system calls it
// makes, counted through ptrace.
#include "bench/x11/ProcessCost.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavirune::x11bench {

namespace {

// The fallback of cpu_seconds: adds the user and system ticks of the whole process and turns them
// into seconds. A file that can't be read leaves the text empty, which gives 0.
double stat_cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field is the command name in parentheses, which may itself hold spaces or
    // parentheses, so the fields are counted from the last ')'.
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Skipping ") " lands on field 3, the state, so i is the field's number in the stat file:
    // utime is 14 and stime 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    // With 100 ticks a second, 200 user and 50 system ticks give 2.5 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The name is the key under which calls are counted. A call not listed gets its number, as in
// "syscall 500", so unlisted calls still stay apart from each other.
std::string syscall_name(long nr) {
    switch (nr) {
        case SYS_poll:
            return "poll";
        case SYS_ppoll:
            return "ppoll";
        case SYS_select:
            return "select";
        case SYS_pselect6:
            return "pselect6";
        case SYS_epoll_wait:
            return "epoll_wait";
        case SYS_recvmsg:
            return "recvmsg";
        case SYS_recvfrom:
            return "recvfrom";
        case SYS_read:
            return "read";
        case SYS_readv:
            return "readv";
        case SYS_sendmsg:
            return "sendmsg";
        case SYS_sendto:
            return "sendto";
        case SYS_write:
            return "write";
        case SYS_writev:
            return "writev";
        case SYS_futex:
            return "futex";
        case SYS_clock_gettime:
            return "clock_gettime";
        case SYS_clock_nanosleep:
            return "clock_nanosleep";
        case SYS_nanosleep:
            return "nanosleep";
        case SYS_getpid:
            return "getpid";
        case SYS_pause:
            return "pause";
        case SYS_openat:
            return "openat";
        case SYS_close:
            return "close";
        case SYS_newfstatat:
            return "newfstatat";
        case SYS_fstat:
            return "fstat";
        case SYS_mmap:
            return "mmap";
        case SYS_munmap:
            return "munmap";
        case SYS_brk:
            return "brk";
        case SYS_ioctl:
            return "ioctl";
        case SYS_rt_sigaction:
            return "rt_sigaction";
        case SYS_rt_sigprocmask:
            return "rt_sigprocmask";
        default:
            return "syscall " + std::to_string(nr);
    }
}

// Does nothing on purpose: a caught signal makes waitpid fail with EINTR, whereas an ignored one
// would leave it waiting.
void on_alarm(int) {}

// Whether the poll whose first pollfd is at this address in the tracee waits for input only.
bool polls_for_input(pid_t pid, uint64_t address) {
    pollfd first{};
    iovec local{&first, sizeof first};
    iovec remote{reinterpret_cast<void*>(address), sizeof first};
    // An array that can't be read counts as a wait for input. That covers a poll with a null
    // array, used as a plain sleep.
    if (process_vm_readv(pid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof first))
        return true;
    // A poll for POLLIN and POLLOUT together counts as one for writing.
    return (first.events & POLLOUT) == 0;
}

}  // namespace

double cpu_seconds(pid_t pid) {
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
    if (error)
        return 0;
    unsigned long long nanoseconds = 0;
    for (const auto& task : tasks) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long on_cpu = 0;
        // One thread without a readable count discards the sum so far, so a result never mixes
        // nanoseconds with clock ticks.
        if (!(in >> on_cpu))
            return stat_cpu_seconds(pid);
        nanoseconds += on_cpu;
    }
    return static_cast<double>(nanoseconds) / 1e9;
}

SyscallCounts trace_syscalls(pid_t pid, std::chrono::milliseconds duration) {
    SyscallCounts counts;
    // Seizing doesn't stop the process. TRACESYSGOOD sets bit 0x80 in the signal of a system call
    // stop, which tells it from a real SIGTRAP. A failure returns here, before there is a handler
    // or timer to undo.
    if (ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD) != 0) {
        counts.problem = std::string("PTRACE_SEIZE: ") + strerror(errno);
        return counts;
    }
    // A timer breaks a wait in which the tracee sleeps past the end; it repeats, in case it
    // fires while the loop is not waiting.
    struct sigaction action {
    }, previous{};
    // The flags stay zero, without SA_RESTART; with it the kernel would resume waitpid and the
    // alarm would not break the wait.
    action.sa_handler = on_alarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous);
    itimerval timer{};
    // 1500 ms becomes 1 s and 500000 µs; after that the timer fires every 100 ms. A duration of 0
    // would leave it disarmed.
    timer.it_value.tv_sec = duration.count() / 1000;
    timer.it_value.tv_usec = (duration.count() % 1000) * 1000;
    timer.it_interval.tv_usec = 100000;
    // Brings about the first stop, from which PTRACE_SYSCALL can take the process from one call to
    // the next.
    ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);

    auto started = std::chrono::steady_clock::now();
    auto end = started + duration;
    setitimer(ITIMER_REAL, &timer, nullptr);
    // The call the tracee is in: its name, and whether it is a poll that waits for input.
    std::string current;
    bool in_wait = false;
    bool attached = true;
    while (attached) {
        int status = 0;
        pid_t got = waitpid(pid, &status, __WALL);
        if (got < 0) {
            if (errno == EINTR) {
                // The tracee may be asleep in a long call. The interrupt forces a stop, so the
                // next waitpid returns and the end of the time is noticed.
                ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr);
                continue;
            }
            counts.problem = std::string("waitpid: ") + strerror(errno);
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            counts.problem = "the process ended while it was traced";
            attached = false;
            break;
        }
        if (!WIFSTOPPED(status))
            continue;
        // Checked at each stop, since a process can be detached only while it is stopped. A signal
        // just about to be delivered is handed on with the detach, or the program would lose it;
        // system call stops and ptrace events carry none, so they pass 0.
        if (std::chrono::steady_clock::now() >= end) {
            int pass =
                WSTOPSIG(status) == (SIGTRAP | 0x80) || (status >> 16) != 0 ? 0 : WSTOPSIG(status);
            ptrace(PTRACE_DETACH, pid, nullptr, pass);
            attached = false;
            counts.ok = true;
            break;
        }
        int inject = 0;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0) {
                if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                    long nr = static_cast<long>(info.entry.nr);
                    // The call that the attach broke off, resumed: not the program's own.
                    if (nr == SYS_restart_syscall) {
                        // With no name set, the exit of the resumed call is passed over below. The
                        // same test skips the exit of a call whose entry was not seen.
                        current.clear();
                        in_wait = false;
                        ptrace(PTRACE_SYSCALL, pid, nullptr, 0);
                        continue;
                    }
                    current = syscall_name(nr);
                    in_wait = false;
                    // Only poll and ppoll can make a wakeup; a select or epoll_wait is counted as
                    // a call and nothing more.
                    if (nr == SYS_poll || nr == SYS_ppoll) {
                        in_wait = polls_for_input(pid, info.entry.args[0]);
                        if (!in_wait)
                            current = "poll for write";
                    }
                    // Counted on entry, so a call still unfinished at the end is in the totals.
                    counts.calls[current]++;
                    counts.total++;
                } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && !current.empty()) {
                    // Any return counts, whether input, the deadline or a signal ended the poll.
                    if (in_wait)
                        counts.wakeups++;
                    // The kernel's raw result is the negated error number, hence -EAGAIN.
                    if (info.exit.is_error && info.exit.rval == -EAGAIN)
                        counts.would_block[current]++;
                    current.clear();
                    in_wait = false;
                }
            }
        } else if ((status >> 16) == 0) {
            // A signal on its way to the tracee.
            inject = WSTOPSIG(status);
        }
        // Lets the process run to its next call boundary. A signal has to be passed on here, as
        // ptrace holds it back until then.
        ptrace(PTRACE_SYSCALL, pid, nullptr, inject);
    }
    // The timer is disarmed before the old handler returns: a late SIGALRM under the default
    // action would end this program.
    timer = itimerval{};
    setitimer(ITIMER_REAL, &timer, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    // The time really spent, which may run a little past the duration; rates are divided by this.
    counts.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return counts;
}

}  // namespace tavirune::x11bench
