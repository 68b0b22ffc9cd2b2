// The OPTIONS menu: the class menu whose popup moves into the system menu.
#pragma once

#include "platform/resource.h"

extern const MenuResource OptionsMenuResource;  // "OPTIONS"
