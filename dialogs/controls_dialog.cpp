// The Controls dialog: interval, warning threshold, graphed quantity,
// caption statistic and graph type. Every choice is stored at once.
#include "dialogs/dialogs.h"
#include "display/caption_statistic.h"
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
    {"1", 1},   {"2", 2},   {"3", 3},   {"4", 4},   {"5", 5},
    {"10", 10}, {"15", 15}, {"20", 20}, {"25", 25}, {"30", 30},
};
static const Choice FSRWarnChoices[] = {
    {"5%", 5},   {"10%", 10}, {"15%", 15}, {"20%", 20}, {"25%", 25},
    {"30%", 30}, {"35%", 35}, {"40%", 40}, {"45%", 45}, {"50%", 50},
};
static const Choice GraphChoices[] = {
    {"Utilization", 0},
};

struct ChoiceList {
    int id;
    const Choice* choices;  // null: the caption figures the dialog offers
    int count;
    int16_t (*current)();
};

#define CHOICES(table) table, (int)(sizeof table / sizeof table[0])

// In the order the lists are filled.
static const ChoiceList ChoiceLists[] = {
    {IDC_INTERVAL, CHOICES(IntervalChoices), GetSampleInterval},
    {IDC_FSRWARN, CHOICES(FSRWarnChoices), GetFSRLowWarn},
    {IDC_GRAPHSELECT, CHOICES(GraphChoices), GetGraphSelect},
    {IDC_CAPTIONSELECT, nullptr, 0, GetCaptionSelect},
};

// The entry at a place in the list's box; FALSE past its last.
static BOOL ChoiceAt(const ChoiceList* list, int place, Choice* choice) {
    if (list->choices) {
        if (place < 0 || place >= list->count) return FALSE;
        *choice = list->choices[place];
        return TRUE;
    }
    for (int i = 0; i < CaptionFigureCount; i++) {
        if (!CaptionStatistic[i].label) continue;
        if (place-- == 0) {
            choice->text = CaptionStatistic[i].label;
            choice->value = CaptionStatistic[i].select;
            return TRUE;
        }
    }
    return FALSE;
}

static void FillChoiceList(HWND dialog, const ChoiceList* list) {
    int i;
    Choice choice;
    int16_t current = list->current();
    for (i = 0; ChoiceAt(list, i, &choice); i++)
        SendDlgItemMessage(dialog, list->id, CB_ADDSTRING, 0, PointerToLParam(choice.text));
    // A setting not in the list (only the settings file can give one)
    // leaves the box without a selection.
    for (i = 0; ChoiceAt(list, i, &choice); i++) {
        if (choice.value == current) {
            SendDlgItemMessage(dialog, list->id, CB_SETCURSEL, (WPARAM)i, 0);
            break;
        }
    }
}

// The value of the box's selected entry; FALSE when nothing is selected,
// and then the caller stores nothing.
static BOOL SelectedChoice(HWND dialog, const ChoiceList* list, int16_t* value) {
    Choice choice;
    LRESULT index = SendDlgItemMessage(dialog, list->id, CB_GETCURSEL, 0, 0);
    if (index < 0 || !ChoiceAt(list, (int)index, &choice)) return FALSE;
    *value = choice.value;
    return TRUE;
}

BOOL CONTROL(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    int16_t value;

    ControlsDialog = dialog;
    switch (message) {
    case WM_SYSCOLORCHANGE: Ctl3dColorChange(); return 0;

    case WM_INITDIALOG:
        for (const ChoiceList& list : ChoiceLists) FillChoiceList(dialog, &list);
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
            if (HIWORD(lParam) == CBN_SELCHANGE &&
                SelectedChoice(dialog, &ChoiceLists[2], &value)) {
                SetGraphSelect(value);
                SendMessage(GetParent(ControlsDialog), WM_COMMAND, CMD_RESTART_HISTORY, 0);
            }
            break;
        case IDC_CAPTIONSELECT:
            if (HIWORD(lParam) == CBN_SELCHANGE && SelectedChoice(dialog, &ChoiceLists[3], &value))
                SetCaptionSelect(value);
            break;
        case IDC_LINE: SetGraphType(0); break;
        case IDC_BAR: SetGraphType(1); break;
        case IDC_CONTROLS_OK: DestroyWindow(dialog); break;
        }
        return 1;
    }
    return 0;
}
