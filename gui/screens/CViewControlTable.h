#pragma once
// A view's data-bound controls as a table: one row per control, with the dialog items it binds.
// The view's OnInitView creates them in row order after the common header.
#include <windows.h>

#include <cstddef>

class CApplicationViewCore;

enum class ViewControlKind {
    Text,        // field, state icon, unit label
    StaticText,  // field
    Combo,       // field, state icon
    Check,       // field
    Button,      // field
};

struct ViewControlRow {
    long controlId;
    ViewControlKind kind;
    int item;      // the control's own window
    int iconItem;  // 0: none
    int unitItem;  // 0: none
};

class CViewControlTable {
public:
    // Creates each row's control with the view's controller, binds it to the view's dialog items
    // and registers it in the view.
    static void Create(CApplicationViewCore& view, const ViewControlRow* rows, size_t count);

    template <size_t N>
    static void Create(CApplicationViewCore& view, const ViewControlRow (&rows)[N])
    {
        Create(view, rows, N);
    }
    // A view's whole OnInitView: the common header, the table's controls, then the view setting
    // (the XML resource) applied to them all.
    static void InitView(CApplicationViewCore& view, const ViewControlRow* rows, size_t count, UINT viewSetting);
    template <size_t N>
    static void InitView(CApplicationViewCore& view, const ViewControlRow (&rows)[N], UINT viewSetting)
    {
        InitView(view, rows, N, viewSetting);
    }
};
