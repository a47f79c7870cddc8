// On Windows every call of the platform layer is the system's own.
#include "platform/WindowsApi.h"
