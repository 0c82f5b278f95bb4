// Static members of the stacks.
#include "support/stack.h"

String c_Stack2::m_NIL;
