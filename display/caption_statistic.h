// The window caption as a one-line read-out of a chosen system figure.
#pragma once

#include "platform/types.h"

// A figure the caption can show, chosen by its CaptionSelect value. The
// Controls dialog lists the figures that have a label, in the table's
// order; one without a label is chosen only through the settings file.
struct CaptionFigure {
    int16_t select;
    const char* format;  // wsprintf's, with the figure as its one number
    unsigned (*read)();
    const char* label;  // the Controls dialog's name for it, or null
};

extern const CaptionFigure CaptionStatistic[];
extern const int CaptionFigureCount;

void UpdateCaption(HWND window);
