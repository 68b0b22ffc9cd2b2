// Every resource the program carries, for the platform's loaders, and the
// module that carries them.
#include "platform/resource.h"
#include "resources/dialog_templates.h"
#include "resources/options_menu.h"

const ResourceTable ProgramResources = {
    &OptionsMenuResource,     1, OptionDialogResources, OPTION_DIALOG_COUNT,
    &CopyrightBitmapResource, 1, &EkgIconResource,      1,
};

const ModuleDefinition ProgramModule = {"WEXA.EXE", "wexa", &ProgramResources};
