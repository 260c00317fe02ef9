// The built-in control classes: each control's file registers its own class from here.
#include "platform/user/User.h"

namespace platform::user {

void register_control_classes() {}

}  // namespace platform::user
