// Every resource the program carries, for the platform's loaders.
#include "platform/resource.h"
#include "resources/options_menu.h"

// The dialogs, the About picture and the icon join with the option dialogs.
const ResourceTable ProgramResources = {
    &OptionsMenuResource, 1,
    nullptr, 0,
    nullptr, 0,
    nullptr, 0,
};
