// The Controls dialog: interval, warning threshold, graphed quantity,
// caption statistic and graph type. Every choice is stored at once.
#include "dialogs/dialogs.h"
#include "platform/ctl3d.h"
#include "platform/user.h"
#include "resources/resource_ids.h"
#include "settings/settings_store.h"

struct Choice {
    const char* text;
    int16_t value;
};

// The boxes are unsorted, so an entry's place in its list is its place here.
static const Choice IntervalChoices[] = {
    {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5},
    {"10", 10}, {"15", 15}, {"20", 20}, {"25", 25}, {"30", 30},
};
static const Choice FSRWarnChoices[] = {
    {"5%", 5}, {"10%", 10}, {"15%", 15}, {"20%", 20}, {"25%", 25},
    {"30%", 30}, {"35%", 35}, {"40%", 40}, {"45%", 45}, {"50%", 50},
};
static const Choice GraphChoices[] = {
    {"Utilization", 0},
};
static const Choice CaptionChoices[] = {
    {"Free Virtual Memory", 0}, {"Active Tasks", 1}, {"Free System Resources", 2},
    {"Free GDI Resources", 3}, {"Free USER Resources", 4}, {"Free RAM", 5},
};

struct ChoiceList {
    int id;
    const Choice* choices;
    int count;
    int16_t (*current)();
};

#define CHOICES(table) table, (int)(sizeof table / sizeof table[0])

// In the order the lists are filled.
static const ChoiceList ChoiceLists[] = {
    {IDC_INTERVAL, CHOICES(IntervalChoices), GetSampleInterval},
    {IDC_FSRWARN, CHOICES(FSRWarnChoices), GetFSRLowWarn},
    {IDC_GRAPHSELECT, CHOICES(GraphChoices), GetGraphSelect},
    {IDC_CAPTIONSELECT, CHOICES(CaptionChoices), GetCaptionSelect},
};

static void FillChoiceList(HWND dialog, const ChoiceList* list)
{
    int i;
    int16_t current = list->current();
    for (i = 0; i < list->count; i++)
        SendDlgItemMessage(dialog, list->id, CB_ADDSTRING, 0, 
                           PointerToLParam(list->choices[i].text));
    // A setting not in the list (only the settings file can give one)
    // leaves the box without a selection.
    for (i = 0; i < list->count; i++) {
        if (list->choices[i].value == current) {
            SendDlgItemMessage(dialog, list->id, CB_SETCURSEL, (WPARAM)i, 0);
            break;
        }
    }
}

// The value of the box's selected entry; FALSE when nothing is selected,
// and then the caller stores nothing.
static BOOL SelectedChoice(HWND dialog, const ChoiceList* list, int16_t* value)
{
    LRESULT index = SendDlgItemMessage(dialog, list->id, CB_GETCURSEL, 0, 0);
    if (index < 0 || index >= list->count)
        return FALSE;
    *value = list->choices[index].value;
    return TRUE;
}

BOOL CONTROL(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    int16_t value;

    ControlsDialog = dialog;
    switch (message) {
    case WM_SYSCOLORCHANGE:
        Ctl3dColorChange();
        return 0;

    case WM_INITDIALOG:
        for (const ChoiceList& list : ChoiceLists)
            FillChoiceList(dialog, &list);
        CheckDlgButton(dialog, GetGraphType() ? IDC_BAR : IDC_LINE, 1);
        return 1;

    case WM_COMMAND:
        switch (wParam) {
        case IDC_INTERVAL:
            if (HIWORD(lParam) == CBN_SELCHANGE && SelectedChoice(dialog, &ChoiceLists[0], &value))
                SetSampleInterval(value, 1);
            break;
        case IDC_FSRWARN:
            if (HIWORD(lParam) == CBN_SELCHANGE && SelectedChoice(dialog, &ChoiceLists[1], &value))
                SetFSRLowWarn(value);
            break;
        case IDC_GRAPHSELECT:
            // Not compared with the stored value: every choice restarts
            // the history.
            if (HIWORD(lParam) == CBN_SELCHANGE && SelectedChoice(dialog, &ChoiceLists[2], &value)) {
                SetGraphSelect(value);
                SendMessage(GetParent(ControlsDialog), WM_COMMAND, CMD_RESTART_HISTORY, 0);
            }
            break;
        case IDC_CAPTIONSELECT:
            if (HIWORD(lParam) == CBN_SELCHANGE && SelectedChoice(dialog, &ChoiceLists[3], &value))
                SetCaptionSelect(value);
            break;
        case IDC_LINE:
            SetGraphType(0);
            break;
        case IDC_BAR:
            SetGraphType(1);
            break;
        case IDC_CONTROLS_OK:
            DestroyWindow(dialog);
            break;
        }
        return 1;
    }
    return 0;
}
