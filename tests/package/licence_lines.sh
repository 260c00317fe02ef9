#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file of the tree names its licence in an SPDX line among its first three lines
# (after a #! line): C++ and C, scripts, CMake files and resource scripts. The test data of the
# resource compiler is left as it is.
# Usage: licence_lines.sh <source dir>
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files() { git ls-files; }
else
    files() { find . -type f -not -path './.git/*' | sed 's#^\./##'; }
fi
missing=0
while IFS= read -r file; do
    case "$file" in
    tests/rc/fixtures/*) continue ;;
    *.cpp | *.h | *.c | *.sh | *.py | *.cmake | *.rc | CMakeLists.txt | */CMakeLists.txt | .ci/run) ;;
    *) continue ;;
    esac
    if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT'; then
        echo "no SPDX line: $file"
        missing=$((missing + 1))
    fi
done < <(files)
[ "$missing" = 0 ] || {
    echo "FAIL: $missing file(s) without an SPDX line"
    exit 1
}
