// The OPTIONS menu, laid out as its resource script reads:
//
//   OPTIONS MENU
//   BEGIN
//     POPUP "&Options..."
//     BEGIN
//       MENUITEM "C&ontrols...",  IDM_CONTROLS
//       MENUITEM "Co&lors...",    IDM_COLORS
//       MENUITEM SEPARATOR
//       MENUITEM "&Stay On Top",  IDM_STAYONTOP
//       MENUITEM SEPARATOR
//       MENUITEM "&About...",     IDM_ABOUT
//     END
//   END
#include "resources/options_menu.h"

#include "platform/user.h"
#include "resources/resource_ids.h"

static const MenuItemTemplate OptionsItems[] = {
    {MF_POPUP | MF_END, 0, "&Options..."},        {MF_STRING, IDM_CONTROLS, "C&ontrols..."},
    {MF_STRING, IDM_COLORS, "Co&lors..."},        {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, IDM_STAYONTOP, "&Stay On Top"},   {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, IDM_ABOUT, "&About..."},
};

const MenuResource OptionsMenuResource = {"OPTIONS", OptionsItems,
                                          sizeof OptionsItems / sizeof OptionsItems[0]};
