// The About box picture "COPYRIGHT": 291 x 337, one bit per pixel, set
// bits black. Made by tools/make-copyright from resources/copyright.txt.
#include "resources/dialog_templates.h"

#include "resources/copyright.xbm"

const BitmapResource CopyrightBitmapResource = {"COPYRIGHT", copyright_width, copyright_height,
                                                copyright_bits};
