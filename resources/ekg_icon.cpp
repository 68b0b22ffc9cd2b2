// The program icon "EKG": a green pulse trace in a gray framed panel,
// 32 x 32 in 16 colours. XPM is C, so the picture file is included as is.
#include "resources/dialog_templates.h"

#include "resources/ekg.xpm"

const IconResource EkgIconResource = {"EKG", ekg_xpm};
