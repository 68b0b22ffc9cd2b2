// The three option dialogs, kept in the order and form of a resource
// script: caption, style, placement and font, then each control with its
// id, class, style, text and rectangle, all in dialog units.
#include "resources/dialog_templates.h"

#include "platform/user.h"
#include "resources/resource_ids.h"

// DS_SETFONT goes with the point size and typeface that each row of the dialog table supplies.
#define DIALOG_STYLE (WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_SETFONT)
#define CHILD (WS_CHILD | WS_VISIBLE)
// The parentheses here and in CHILD let a row OR in further style bits without precedence
// surprises.
#define DROPDOWN (CHILD | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)

// WS_GROUP on "Line" but not on "Bar" puts both radio buttons in one group, so checking one clears
// the other. Items with id -1 cannot be told apart by id; a control the program must find needs
// its own.
static const DialogItemTemplate ControlItems[] = {
    {IDC_INTERVAL, "COMBOBOX", DROPDOWN, "", 93, 18, 87, 30},
    {IDC_FSRWARN, "COMBOBOX", DROPDOWN, "", 93, 46, 88, 30},
    {IDC_LINE, "BUTTON", CHILD | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, "Line", 13, 78, 58, 8},
    {IDC_BAR, "BUTTON", CHILD | BS_AUTORADIOBUTTON | WS_TABSTOP, "Bar", 13, 90, 58, 8},
    {IDC_CONTROLS_OK, "BUTTON", CHILD | BS_PUSHBUTTON | WS_TABSTOP, "OK", 114, 79, 44, 14},
    {-1, "STATIC", CHILD | SS_CENTER, "Sample Interval (Seconds)", 93, 5, 86, 8},
    {-1, "STATIC", CHILD | SS_CENTER, "Warn If FSR Less Than", 93, 35, 88, 11},
    {-1, "BUTTON", CHILD | BS_GROUPBOX, "Graph Type", 9, 66, 68, 34},
    {-1, "STATIC", CHILD | SS_GRAYFRAME, "", 93, 4, 86, 11},
    {-1, "STATIC", CHILD | SS_GRAYFRAME, "", 92, 33, 88, 11},
    {IDC_GRAPHSELECT, "COMBOBOX", DROPDOWN, "", 1, 18, 87, 30},
    {-1, "STATIC", CHILD | SS_CENTER, "Graph", 1, 5, 86, 8},
    {-1, "STATIC", CHILD | SS_GRAYFRAME, "", 1, 4, 88, 11},
    {IDC_CAPTIONSELECT, "COMBOBOX", DROPDOWN, "", 1, 46, 87, 30},
    {IDC_CAPTION_LABEL, "STATIC", CHILD | SS_CENTER, "Caption", 1, 34, 86, 8},
    {-1, "STATIC", CHILD | SS_GRAYFRAME, "", 1, 33, 87, 11},
};

// Neither scroll bar has WS_TABSTOP, so Tab stops only at OK. The preview spans 44 to 75 across,
// between the bars, which end at 35 and start at 84.
static const DialogItemTemplate ColorItems[] = {
    {IDC_COLOR_OK, "BUTTON", CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 41, 70, 37, 14},
    {IDC_PREVIEW, "STATIC", CHILD | SS_BLACKFRAME, "", 44, 36, 31, 16},
    {IDC_REAR_BAR, "SCROLLBAR", CHILD | SBS_VERT, "", 23, 28, 12, 61},
    {IDC_FRONT_BAR, "SCROLLBAR", CHILD | SBS_VERT, "", 84, 28, 12, 61},
    {-1, "STATIC", CHILD | SS_CENTER | WS_GROUP, "Background", 4, 8, 53, 16},
    {IDC_FOREGROUND_LABEL, "STATIC", CHILD | SS_CENTER | WS_GROUP, "Foreground", 64, 8, 49, 14},
    {-1, "STATIC", CHILD | SS_GRAYFRAME, "", 4, 4, 49, 14},
    {-1, "STATIC", CHILD | SS_GRAYFRAME, "", 66, 4, 49, 14},
};

// The picture is not an item but a separate bitmap resource; the button, from 208 to 222 in a
// dialog 226 high, leaves the space above it free.
static const DialogItemTemplate CopyrightItems[] = {
    {IDC_ABOUT_OK, "BUTTON", CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 61, 208, 50, 14},
};

// Needs a true array: a pointer would compile and give a wrong count. ControlItems gives 16.
#define COUNT(items) (int)(sizeof items / sizeof items[0])

// A row beyond OPTION_DIALOG_COUNT fails to compile, but a missing one is silently zero-filled, so
// change both together. The header's extern declaration gives this const array external linkage.
const DialogResource OptionDialogResources[OPTION_DIALOG_COUNT] = {
    {"CONTROL", "WEXA Controls", DIALOG_STYLE, 0, 0, 186, 102, 8, "MS Sans Serif", ControlItems,
     COUNT(ControlItems), IDC_CONTROLS_OK},
    {"COLOR", "WEXA Color Controls", DIALOG_STYLE, 0, 0, 119, 96, 8, "MS Sans Serif", ColorItems,
     COUNT(ColorItems), IDC_COLOR_OK},
    {"COPYRIGHT", "WEXA Copyright", DIALOG_STYLE, 0, 0, 165, 226, 8, "MS Sans Serif",
     CopyrightItems, COUNT(CopyrightItems), IDC_ABOUT_OK},
};
