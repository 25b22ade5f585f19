// The settings dialog as a Win32 dialog over the shared form.
#include "Win32SetupDialog.h"

#include "Colors.h"
#include "IniDocument.h"
#include "OwnerWindow.h"
#include "SetupDialogIds.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <utility>

namespace tavrin {

namespace {

// Relies on wchar_t being 16 bits wide on Windows, so the text needs no conversion. The pointer is
// borrowed from `s`: it may be used while that string lives unchanged, which a temporary does
// until the end of the full call, as in `wide(decimal(n))`.
const wchar_t *wide(const std::u16string &s) {
    return reinterpret_cast<const wchar_t *>(s.c_str());
}

// Copies up to the first NUL, so the source must be terminated.
std::u16string fromWide(const wchar_t *s) {
    return std::u16string(reinterpret_cast<const char16_t *>(s));
}

// One extra element leaves room for the terminating NUL. The reported length may be larger than
// the text, so the string is cut to the number of characters really copied; a failed or empty read
// gives an empty string.
std::u16string windowText(HWND w) {
    std::wstring text(std::size_t(GetWindowTextLengthW(w)) + 1, L'\0');
    const int n = GetWindowTextW(w, text.data(), int(text.size()));
    text.resize(std::size_t(std::max(n, 0)));
    return std::u16string(text.begin(), text.end());
}

// The digits and the minus sign are ASCII, so widening them one by one is a correct conversion.
std::u16string decimal(std::int32_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// A Windows colour value as GDI draws it: system colours by the system's
// table.
COLORREF colorRef(std::int32_t value) {
    // With the flag set, the low byte is an index into the system's colour table; otherwise the
    // low three bytes are the colour itself and the top byte is dropped.
    if (value & clSystemColor)
        return GetSysColor(value & 0xFF);
    return COLORREF(value & 0xFFFFFF);
}

// The screen's pixels per inch; the form was laid out at 96.
int screenDpi() {
    HDC screen = GetDC(nullptr);
    // Without a screen DC, or with a resolution that is not positive, 96 is used, so the callers'
    // scaling then leaves form pixels unchanged.
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// A length of the form's, in pixels at 96 dpi, on this screen.
int formPixels(int pixels) {
    // MulDiv rounds to the nearest: at 144 dpi 12 form pixels become 18, at 96 dpi they stay 12.
    return MulDiv(pixels, screenDpi(), 96);
}

// The height in logical units of a font of `points` points on the screen.
LONG fontHeight(std::int32_t points) {
    // The negative sign asks GDI to match the character height rather than the cell height. 14
    // points at 96 dpi give 14 * 96 / 72 = 18.67, rounded to 19, so the result is -19.
    return -MulDiv(points, screenDpi(), 72);
}

// Turns the stored setting into GDI's description. The colour has no place in a LOGFONT; for the
// sample it is applied when the panel is painted.
LOGFONTW logFont(const FontSetting &f) {
    LOGFONTW lf{};
    // A size below 0 counts pixels; 0 is the default of 8 points.
    lf.lfHeight = f.size > 0   ? fontHeight(f.size)
                  : f.size < 0 ? -formPixels(-f.size)
                               : fontHeight(8);
    lf.lfWeight = f.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = f.italic;
    lf.lfUnderline = f.underline;
    lf.lfStrikeOut = f.strikeOut;
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::wstring face(f.name.begin(), f.name.end());
    // Copies at most 31 characters. The structure was zeroed, so its last element stays NUL even
    // when a longer name is cut off.
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return lf;
}

// Reads the entries in display order, so an index here is also the list box's row number;
// BtnPlayClick depends on that.
std::vector<std::u16string> listEntries(HWND list) {
    std::vector<std::u16string> entries;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT len = SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0);
        // A failed length query gives LB_ERR, which is negative; it is raised to 0 so that the
        // buffer still has room for a NUL. The length may also exceed the real text, hence the cut
        // at the first NUL after the read.
        std::wstring item(std::size_t(std::max<LRESULT>(len, 0)) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(item.data()));
        item.resize(std::wcslen(item.c_str()));
        entries.emplace_back(item.begin(), item.end());
    }
    return entries;
}

// The list is emptied first, so filling it again replaces the entries instead of adding to them.
void setListEntries(HWND list, const std::vector<std::u16string> &entries) {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::u16string &e : entries)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(e)));
}

// With no row selected LB_GETCURSEL gives LB_ERR and the list is left alone.
void deleteSelected(HWND list) {
    const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (row != LB_ERR)
        SendMessageW(list, LB_DELETESTRING, WPARAM(row), 0);
}

// The dialog's template gives each control's rectangle in the form's pixels;
// the system made them in dialog units of the dialog's font. Each control is
// put back at the numbers of its template, as pixels at 96 dpi (scaled to
// the screen's pixels per inch). A number n in dialog
// units became MulDiv(n, base, 4) (8 vertically); the inverse is found near
// the plain quotient.
int templateNumber(int pixels, int base, int per) {
    // The quotient can be off through rounding, so its neighbours are tried as well and the first
    // number that maps back exactly wins. With base 7 and per 4, template number 10 became 18
    // pixels; 18 * 4 / 7 rounds to 10, 9 maps to 16, and 10 maps to 18 and is returned. If none
    // fits, the guess stands.
    const int guess = MulDiv(pixels, per, base);
    for (int n = guess - 1; n <= guess + 1; ++n)
        if (MulDiv(n, base, per) == pixels)
            return n;
    return guess;
}

// Works on the rectangles the system made from the template, so it must run once and before
// anything else moves or resizes a control; a second pass would convert sizes that are already
// pixels.
void placeAtTemplatePixels(HWND dlg) {
    // Four horizontal and eight vertical dialog units make one base unit, so mapping this
    // rectangle yields the two base values of the dialog's font.
    RECT units{0, 0, 4, 8};
    MapDialogRect(dlg, &units);
    const int bx = int(units.right);
    const int by = int(units.bottom);
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(c, &r);
        // GetWindowRect answers in screen coordinates, but MoveWindow expects a child's position
        // in its parent's client area. The two corners are converted together.
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT *>(&r), 2);
        MoveWindow(c, formPixels(templateNumber(r.left, bx, 4)),
                   formPixels(templateNumber(r.top, by, 8)),
                   formPixels(templateNumber(r.right - r.left, bx, 4)),
                   formPixels(templateNumber(r.bottom - r.top, by, 8)), FALSE);
    }
}

// A label is as wide as its caption needs, as a label that sizes itself
// is, so that a face wider than the form's does not cut it off.
void fitLabel(HWND label) {
    // A fresh DC holds the system's default font, so the label's own font has to be selected into
    // it before measuring; the old one is put back before the DC is released.
    const HDC dc = GetDC(label);
    if (!dc)
        return;
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    wchar_t text[256];
    const int n = GetWindowTextW(label, text, int(std::size(text)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, n, &extent);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    RECT r;
    GetWindowRect(label, &r);
    // The label is widened but not narrowed, so it may be called again after each change of
    // caption.
    if (extent.cx > r.right - r.left)
        SetWindowPos(label, nullptr, 0, 0, extent.cx, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A multi-line edit in a dialog closes the dialog on Esc; the form's Esc
// does nothing.
WNDPROC memoProc = nullptr;
// Replaces the memo's window procedure and passes the other messages on to the one saved in
// `memoProc`. Without it the edit would answer Esc by sending the dialog WM_CLOSE, which `handle`
// treats as the close box.
LRESULT CALLBACK memoWithoutEsc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if ((msg == WM_KEYDOWN || msg == WM_CHAR) && wp == VK_ESCAPE)
        return 0;
    return CallWindowProcW(memoProc, w, msg, wp, lp);
}

// Private message that `handle` posts to its own dialog, so that load errors wait until
// initialisation is over.
constexpr UINT ShowLoadErrors = WM_APP + 1;
// The form's sizes in pixels at 96 dpi; setHeight scales them to the screen.
constexpr int FormWidth = 576;
constexpr int Panel0Height = 274;
constexpr int Panel1Height = 114;

} // namespace

// The callback captures `this`, so it must not outlive the dialog; the destructor detaches it. A
// null player is allowed, and the sound handlers test for it.
Win32SetupDialog::Win32SetupDialog(OsServices &os, const SettingsPaths &paths,
                                   std::unique_ptr<MediaPlayer> player)
    : MPSound(std::move(player)), os_(os), paths_(paths) {
    if (MPSound)
        MPSound->OnNotify = [this](NotifyValue) { MPSoundNotify(); };
}

Win32SetupDialog::~Win32SetupDialog() {
    // Closing the player ends a test sound that still plays.
    if (MPSound) {
        // Detached before the player is closed, so that a notification raised by closing cannot
        // reach an object under destruction.
        MPSound->OnNotify = nullptr;
        MPSound.reset();
    }
    // The controls borrow these objects and do not free them. By now DialogBoxParamW has returned
    // and the window that used them is gone.
    for (HGDIOBJ o : {HGDIOBJ(formFont_), HGDIOBJ(sampleFont_), HGDIOBJ(sampleBrush_)})
        if (o)
            DeleteObject(o);
}

// The owner is taken before the dialog is created and given back after the modal loop ends. The
// call blocks until EndDialog, and `this` travels to dialogProc as the init parameter.
void Win32SetupDialog::ShowModal() {
    hwndParent = takeOwnerWindow(os_);
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SETUP),
                    reinterpret_cast<HWND>(hwndParent), dialogProc, reinterpret_cast<LPARAM>(this));
    releaseOwnerWindow(os_, hwndParent);
    hwndParent = 0;
}

INT_PTR CALLBACK Win32SetupDialog::dialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    // The object's pointer is stored in the window at WM_INITDIALOG. Messages sent before that,
    // such as WM_SETFONT, find a null pointer and get the default treatment.
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtrW(dlg, DWLP_USER, lp);
        reinterpret_cast<Win32SetupDialog *>(lp)->dlg_ = dlg;
    }
    auto *self = reinterpret_cast<Win32SetupDialog *>(GetWindowLongPtrW(dlg, DWLP_USER));
    return self ? self->handle(msg, wp, lp) : FALSE;
}

// TRUE means handled and FALSE asks for the dialog's default processing; WM_CTLCOLORSTATIC is the
// exception, where the result is the background brush.
INT_PTR Win32SetupDialog::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        // Must come before the fitLabel calls below, because it would reset the widths they set.
        placeAtTemplatePixels(dlg_);
        // The size -12 means 12 pixels at 96 dpi, so at 144 dpi the font's height becomes -18.
        LOGFONTW groupFace = logFont({0, -12, u"ＭＳ Ｐ明朝"});
        groupFace.lfCharSet = SHIFTJIS_CHARSET;
        formFont_ = CreateFontIndirectW(&groupFace);
        for (int id : {IDC_GroupBox1, IDC_LblType, IDC_RBtnFile, IDC_RBtnText, IDC_BtnFSel,
                       IDC_LBoxFile, IDC_BtnFDel, IDC_MemoText})
            SendDlgItemMessageW(dlg_, id, WM_SETFONT, WPARAM(formFont_), FALSE);
        // The row height is set explicitly, as it has to follow the screen's scale like the rest
        // of the form.
        for (int id : {IDC_LBoxFile, IDC_LBoxSound})
            SendDlgItemMessageW(dlg_, id, LB_SETITEMHEIGHT, 0, formPixels(12));
        // A page of 0 lets the thumb reach the upper bound itself; a larger page would end its
        // travel short of it.
        SCROLLINFO si{sizeof si,
                      SIF_RANGE | SIF_PAGE | SIF_POS,
                      IntervalBounds.lower,
                      IntervalBounds.upper,
                      0,
                      scrollPos_,
                      0};
        SetScrollInfo(GetDlgItem(dlg_, IDC_ScrollBar1), SB_CTL, &si, FALSE);
        memoProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(GetDlgItem(dlg_, IDC_MemoText), GWLP_WNDPROC,
                              reinterpret_cast<LONG_PTR>(memoWithoutEsc)));
        for (int id :
             {IDC_Label3, IDC_Label4, IDC_Label5, IDC_Label6, IDC_Label7, IDC_Label8, IDC_Label9})
            fitLabel(GetDlgItem(dlg_, id));
        // These defaults must be in place before FormCreate, which hands the sample font's size,
        // name and weight to LoadSetup. The loaded values then replace them.
        setSampleFont({clWhite, 14, u"ＭＳ Ｐ明朝", true});
        setSampleColor(clBlack);
        // FormCreate sets the sound box and FormShow derives the window's height from it, so the
        // order matters.
        FormCreate();
        FormShow();
        // Posted, not shown here: a message box would hold up WM_INITDIALOG, before the dialog is
        // on the screen.
        PostMessageW(dlg_, ShowLoadErrors, 0, 0);
        return TRUE; // the focus goes to the first control that takes it
    }
    case ShowLoadErrors:
        // The list is emptied before the first box opens. A message box runs its own message loop,
        // and this way the errors cannot be shown twice.
        for (const std::u16string &e : std::exchange(loadErrors_, {}))
            message(e, true);
        return TRUE;
    case WM_COMMAND:
        command(LOWORD(wp), HIWORD(wp));
        return TRUE;
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lp) == GetDlgItem(dlg_, IDC_ScrollBar1))
            scroll(LOWORD(wp));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // The text colours go into the DC and the brush fills the rest of the panel. The brush
        // stays owned by the dialog, so it must live as long as the panel can be painted.
        if (reinterpret_cast<HWND>(lp) == GetDlgItem(dlg_, IDC_PnlSamp)) {
            const HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, colorRef(sampFont_.color));
            SetBkColor(dc, colorRef(sampColor_));
            return reinterpret_cast<INT_PTR>(sampleBrush_);
        }
        return FALSE;
    case WM_CLOSE:
        // The close box and the system menu: closed without writing.
        EndDialog(dlg_, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

void Win32SetupDialog::command(int id, int code) {
    // Focus changes are sorted out before the click test. The memo sends these codes too, but its
    // id matches no branch and is ignored.
    if (code == EN_SETFOCUS || code == EN_KILLFOCUS) {
        const bool enter = code == EN_SETFOCUS;
        if (id == IDC_EdtIntTime)
            enter ? EdtIntTimeEnter() : EdtIntTimeExit();
        else if (id == IDC_EdtTab)
            enter ? EdtTabEnter() : EdtTabExit();
        else if (id == IDC_EdtStep)
            enter ? EdtStepEnter() : EdtStepExit();
        return;
    }
    // BN_CLICKED is 0, which is also the code that comes with the IDOK and IDCANCEL the dialog
    // manager makes from Enter and Esc, so those pass this test.
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDOK: {
        // Enter (no button is the default one): in a numeric edit it moves
        // the focus to OK, on a focused push button it presses that button,
        // elsewhere it does nothing.
        const HWND focused = GetFocus();
        // IDOK is the Enter key here, not the OK button, whose id is IDC_BtnOK. Moving the focus
        // out of a numeric edit runs its exit handler but saves nothing; BM_CLICK comes back to
        // this method as a click with the focused button's own id.
        const int focus = GetDlgCtrlID(focused);
        if (focus == IDC_EdtIntTime || focus == IDC_EdtTab || focus == IDC_EdtStep)
            SetFocus(GetDlgItem(dlg_, IDC_BtnOK));
        else if (GetParent(focused) == dlg_ &&
                 (SendMessageW(focused, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
            SendMessageW(focused, BM_CLICK, 0, 0);
        return;
    }
    case IDCANCEL: // Esc does not close the dialog
        return;
    case IDC_RBtnFile:
        RBtnFileClick();
        return;
    case IDC_RBtnText:
        RBtnTextClick();
        return;
    case IDC_BtnFSel:
        BtnFSelClick();
        return;
    case IDC_BtnFDel:
        deleteSelected(GetDlgItem(dlg_, IDC_LBoxFile));
        return;
    case IDC_BtnFont:
        BtnFontClick();
        return;
    case IDC_BtnBackColor:
        BtnBackColorClick();
        return;
    case IDC_BtnAdd:
        BtnAddClick();
        return;
    case IDC_BtnDel:
        deleteSelected(GetDlgItem(dlg_, IDC_LBoxSound));
        return;
    case IDC_BtnPlay:
        BtnPlayClick();
        return;
    case IDC_BtnStop:
        BtnStopClick();
        return;
    case IDC_BtnOK:
        BtnOKClick();
        return;
    case IDC_BtnCancel:
        EndDialog(dlg_, IDCANCEL);
        return;
    case IDC_BtnHelp:
        BtnHelpClick();
        return;
    case IDC_CBoxSound:
        CBoxSoundClick();
        return;
    default:
        return;
    }
}

// The arrows move by 10, a click beside the thumb by 1; dragging the thumb
// moves the interval with it.
void Win32SetupDialog::scroll(int code) {
    const HWND bar = GetDlgItem(dlg_, IDC_ScrollBar1);
    // SIF_ALL also fetches nTrackPos, the thumb's full 32-bit position during a drag; the position
    // packed into WM_HSCROLL has just 16 bits.
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, SB_CTL, &si);
    int pos = si.nPos;
    switch (code) {
    case SB_LINELEFT:
        pos -= 10;
        break;
    case SB_LINERIGHT:
        pos += 10;
        break;
    case SB_PAGELEFT:
        pos -= 1;
        break;
    case SB_PAGERIGHT:
        pos += 1;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        pos = si.nTrackPos;
        break;
    case SB_LEFT:
        pos = si.nMin;
        break;
    case SB_RIGHT:
        pos = si.nMax;
        break;
    // Other codes, such as SB_ENDSCROLL when the mouse is released, move nothing.
    default:
        return;
    }
    // A step past an end stops at the end: from 3 above the lower bound, the left arrow gives 7
    // below it and is brought back to the bound.
    pos = std::clamp(pos, IntervalBounds.lower, IntervalBounds.upper);
    // The drop that ends a drag often repeats the last tracked position. Leaving here keeps the
    // edit's text untouched when the position has not changed.
    if (pos == scrollPos_)
        return;
    // SetScrollPos sends no notification, so the change handler is called directly.
    scrollPos_ = pos;
    SetScrollPos(bar, SB_CTL, pos, TRUE);
    ScrollBar1Change();
}

void Win32SetupDialog::message(const std::u16string &text, bool error) const {
    MessageBoxW(dlg_, wide(text), L"tavrin", MB_OK | (error ? MB_ICONERROR : 0));
}

// The panel receives the new font before the old one is deleted, so it does not hold a deleted
// handle in between.
void Win32SetupDialog::setSampleFont(const FontSetting &font) {
    sampFont_ = font;
    const LOGFONTW lf = logFont(font);
    const HFONT made = CreateFontIndirectW(&lf);
    SendDlgItemMessageW(dlg_, IDC_PnlSamp, WM_SETFONT, WPARAM(made), TRUE);
    if (sampleFont_)
        DeleteObject(sampleFont_);
    sampleFont_ = made;
}

// The panel asks for the brush each time it is painted, so replacing the brush and invalidating
// the panel is enough to show the new colour. `sampColor_` keeps the value as given, which may be
// a system colour.
void Win32SetupDialog::setSampleColor(std::int32_t color) {
    sampColor_ = color;
    if (sampleBrush_)
        DeleteObject(sampleBrush_);
    sampleBrush_ = CreateSolidBrush(colorRef(color));
    InvalidateRect(GetDlgItem(dlg_, IDC_PnlSamp), nullptr, TRUE);
}

// Keeps the loaded model for the later save and the errors for the posted message, then fills the
// controls.
void Win32SetupDialog::FormCreate() {
    SetupLoad load = LoadSetup(paths_, {sampFont_.size, sampFont_.name, sampFont_.bold});
    loaded_ = std::move(load.loaded);
    loadErrors_ = std::move(load.errors);
    showForm(load.form);
    // As the editor holds the text, so that only the user's edits differ.
    loaded_.text = windowText(GetDlgItem(dlg_, IDC_MemoText));
}

// Setting controls from code raises no click notifications, so the handlers that depend on them
// are called from here.
void Win32SetupDialog::showForm(const SetupForm &s) {
    SetDlgItemTextW(dlg_, IDC_MemoText, wide(s.text));
    setListEntries(GetDlgItem(dlg_, IDC_LBoxFile), s.files);
    setListEntries(GetDlgItem(dlg_, IDC_LBoxSound), s.sounds);
    CheckDlgButton(dlg_, IDC_CBoxSound, s.sound ? BST_CHECKED : BST_UNCHECKED);
    setSampleFont(s.font);
    SetDlgItemTextW(dlg_, IDC_EdtTab, wide(s.tab));
    SetDlgItemTextW(dlg_, IDC_EdtStep, wide(s.step));
    // The scroll bar takes the interval within its range, which its change
    // copies into the edit; the edit then shows the number as read.
    if (s.scrollPosition != scrollPos_) {
        scrollPos_ = s.scrollPosition;
        SetScrollPos(GetDlgItem(dlg_, IDC_ScrollBar1), SB_CTL, scrollPos_, TRUE);
        ScrollBar1Change();
    }
    // Must follow ScrollBar1Change, which writes the scroll position into the same edit.
    SetDlgItemTextW(dlg_, IDC_EdtIntTime, wide(s.interval));
    setSampleColor(s.backColor);
    CheckDlgButton(dlg_, IDC_CBoxSmooth, s.smooth ? BST_CHECKED : BST_UNCHECKED);
    // Clears the buttons from the first id to the last and checks the chosen one. The click
    // handlers below test that check, so they have to run after it.
    CheckRadioButton(dlg_, IDC_RBtnFile, IDC_RBtnText, s.typedText ? IDC_RBtnText : IDC_RBtnFile);
    s.typedText ? RBtnTextClick() : RBtnFileClick();
}

// The sample's font and colour and the scroll position come from the members; the rest is read
// from the controls. The numeric edits are taken as text, so BtnOKClick makes their exit handlers
// run before it calls this.
SetupForm Win32SetupDialog::readForm() const {
    SetupForm s;
    s.text = windowText(GetDlgItem(dlg_, IDC_MemoText));
    s.files = listEntries(GetDlgItem(dlg_, IDC_LBoxFile));
    s.sounds = listEntries(GetDlgItem(dlg_, IDC_LBoxSound));
    s.sound = IsDlgButtonChecked(dlg_, IDC_CBoxSound) == BST_CHECKED;
    s.typedText = IsDlgButtonChecked(dlg_, IDC_RBtnText) == BST_CHECKED;
    s.font = sampFont_;
    s.backColor = sampColor_;
    s.tab = windowText(GetDlgItem(dlg_, IDC_EdtTab));
    s.step = windowText(GetDlgItem(dlg_, IDC_EdtStep));
    s.interval = windowText(GetDlgItem(dlg_, IDC_EdtIntTime));
    s.scrollPosition = scrollPos_;
    s.smooth = IsDlgButtonChecked(dlg_, IDC_CBoxSmooth) == BST_CHECKED;
    return s;
}

// The client area is the upper panel alone, or with the sound box ticked
// both panels; the window stays in the screen's centre.
void Win32SetupDialog::setHeight(int clientHeight) {
    // The sizes describe the client area; AdjustWindowRectEx adds the frame and caption for the
    // window's styles.
    RECT r{0, 0, formPixels(FormWidth), formPixels(clientHeight)};
    AdjustWindowRectEx(&r, DWORD(GetWindowLongW(dlg_, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongW(dlg_, GWL_EXSTYLE)));
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centres within the primary monitor's work area, which leaves out the taskbar. With a work
    // area 1040 high starting at 0 and a window 430 high, the top is (1040 - 430) / 2 = 305.
    SetWindowPos(dlg_, nullptr, work.left + (work.right - work.left - w) / 2,
                 work.top + (work.bottom - work.top - h) / 2, w, h, SWP_NOZORDER);
}

void Win32SetupDialog::FormShow() {
    CBoxSoundClick();
}

// Reads the box's state instead of toggling, so it serves both the click and the first showing.
// The height is 274 form pixels, or 274 + 114 = 388 with the box ticked.
void Win32SetupDialog::CBoxSoundClick() {
    const bool on = IsDlgButtonChecked(dlg_, IDC_CBoxSound) == BST_CHECKED;
    setHeight(on ? Panel0Height + Panel1Height : Panel0Height);
}

void Win32SetupDialog::BtnOKClick() {
    // A click on OK takes the focus first, so a numeric edit is normalised
    // by its exit handler before anything is checked.
    const HWND ok = GetDlgItem(dlg_, IDC_BtnOK);
    // SetFocus sends EN_KILLFOCUS at once, so the exit handler has finished when readForm runs.
    // This matters when the click arrives without a change of focus.
    if (GetFocus() != ok)
        SetFocus(ok);
    const auto tell = [this](const std::u16string &text, bool error) { message(text, error); };
    // A save that returns false leaves the dialog open with its contents; messages raised on the
    // way appear over the dialog through `tell`.
    if (SaveSetup(loaded_, readForm(), paths_, tell))
        EndDialog(dlg_, IDOK);
}

void Win32SetupDialog::RBtnFileClick() {
    // The handler is also called from showForm, so it goes by the button's state and does nothing
    // while the other choice is checked.
    if (IsDlgButtonChecked(dlg_, IDC_RBtnFile) != BST_CHECKED)
        return;
    SetDlgItemTextW(dlg_, IDC_LblType, L"ファイル");
    fitLabel(GetDlgItem(dlg_, IDC_LblType));
    ShowWindow(GetDlgItem(dlg_, IDC_LBoxFile), SW_SHOW);
    ShowWindow(GetDlgItem(dlg_, IDC_MemoText), SW_HIDE);
    for (int id : {IDC_BtnFSel, IDC_BtnFDel}) {
        ShowWindow(GetDlgItem(dlg_, id), SW_SHOW);
        EnableWindow(GetDlgItem(dlg_, id), TRUE);
    }
}

// The counterpart of RBtnFileClick. Controls are hidden, not emptied, so the file list and the
// text survive switching, and readForm reads both.
void Win32SetupDialog::RBtnTextClick() {
    if (IsDlgButtonChecked(dlg_, IDC_RBtnText) != BST_CHECKED)
        return;
    SetDlgItemTextW(dlg_, IDC_LblType, L"テキスト");
    fitLabel(GetDlgItem(dlg_, IDC_LblType));
    ShowWindow(GetDlgItem(dlg_, IDC_MemoText), SW_SHOW);
    for (int id : {IDC_LBoxFile, IDC_BtnFSel, IDC_BtnFDel})
        ShowWindow(GetDlgItem(dlg_, id), SW_HIDE);
}

// The open box shows the read-only box ticked, lets only an existing file be
// chosen and leaves the process's current folder as it was.
std::optional<std::u16string> Win32SetupDialog::openFile(const FileFilter *filters,
                                                         std::size_t count) {
    // The box expects description and pattern pairs, each string ended by a NUL and the whole list
    // by one more. The loop writes the first kind; c_str() supplies the last.
    std::wstring filter;
    for (std::size_t i = 0; i < count; ++i) {
        filter.append(filters[i].description.begin(), filters[i].description.end());
        filter.push_back(L'\0');
        filter.append(filters[i].pattern.begin(), filters[i].pattern.end());
        filter.push_back(L'\0');
    }
    // The buffer starts with the file chosen last, which the box offers again, and is padded with
    // NULs to the size given in nMaxFile.
    std::wstring name = openName_;
    name.resize(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dlg_;
    ofn.lpstrFilter = filter.c_str();
    // The position counts from 1 and is shared by the text and sound boxes, whose lists may differ
    // in length: position 3 with two filters becomes 2.
    ofn.nFilterIndex = std::min<DWORD>(filterIndex_, DWORD(count));
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = DWORD(name.size());
    ofn.Flags = OFN_READONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST | OFN_EXPLORER;
    const bool chosen = GetOpenFileNameW(&ofn);
    // Stored before the test for Cancel, while the file name is replaced only by a real choice.
    filterIndex_ = ofn.nFilterIndex;
    if (!chosen)
        return std::nullopt;
    // Drops the padding, which would otherwise remain part of the remembered name and the result.
    name.resize(std::wcslen(name.c_str()));
    openName_ = name;
    return std::u16string(name.begin(), name.end());
}

void Win32SetupDialog::BtnFSelClick() {
    if (auto path = openFile(TextFileFilters, std::size(TextFileFilters)))
        SendDlgItemMessageW(dlg_, IDC_LBoxFile, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(wide(*path)));
}

void Win32SetupDialog::BtnAddClick() {
    auto path = openFile(SoundFileFilters, std::size(SoundFileFilters));
    // A chosen file that isSoundFile rejects is dropped without a message.
    if (path && isSoundFile(*path))
        SendDlgItemMessageW(dlg_, IDC_LBoxSound, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(wide(*path)));
}

void Win32SetupDialog::BtnFontClick() {
    // The box is started from the current sample font and writes the choice back into this same
    // structure.
    LOGFONTW lf = logFont(sampFont_);
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = dlg_;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    cf.rgbColors = colorRef(sampFont_.color);
    if (!ChooseFontW(&cf))
        return;
    FontSetting f = sampFont_;
    f.name = fromWide(lf.lfFaceName);
    // The box counts in tenths of a point, so the size is rounded to whole points: 105 gives 110 /
    // 10 = 11. Without a positive size the old one stays, including one stored in pixels.
    if (cf.iPointSize > 0)
        f.size = (cf.iPointSize + 5) / 10;
    f.bold = lf.lfWeight >= FW_BOLD;
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.strikeOut = lf.lfStrikeOut != 0;
    // Stores the plain colour, so a system colour becomes the fixed value it had when the box was
    // confirmed.
    f.color = std::int32_t(cf.rgbColors & 0xFFFFFF);
    setSampleFont(f);
    InvalidateRect(GetDlgItem(dlg_, IDC_PnlSamp), nullptr, TRUE);
}

void Win32SetupDialog::BtnBackColorClick() {
    // Static, so the user's custom colours last across openings of the box while the process runs.
    static COLORREF custom[16] = {};
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = dlg_;
    cc.rgbResult = colorRef(sampColor_);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    if (ChooseColorW(&cc))
        setSampleColor(std::int32_t(cc.rgbResult & 0xFFFFFF));
}

void Win32SetupDialog::ScrollBar1Change() {
    SetDlgItemTextW(dlg_, IDC_EdtIntTime, wide(decimal(scrollPos_)));
}

// `iTmpValue` is shared by the three numeric edits. That works because one edit at a time has the
// focus, and the exit of one is handled before the entry of the next.
void Win32SetupDialog::EdtIntTimeEnter() {
    iTmpValue = numberOnEntry(windowText(GetDlgItem(dlg_, IDC_EdtIntTime)), IntervalBounds);
}

void Win32SetupDialog::EdtIntTimeExit() {
    const std::int32_t n =
        numberOnExit(windowText(GetDlgItem(dlg_, IDC_EdtIntTime)), iTmpValue, IntervalBounds);
    // The bar is moved directly, without ScrollBar1Change. The edit is rewritten below even when
    // the number is unchanged, so that its text takes the plain decimal form.
    if (n != scrollPos_) {
        scrollPos_ = n;
        SetScrollPos(GetDlgItem(dlg_, IDC_ScrollBar1), SB_CTL, n, TRUE);
    }
    SetDlgItemTextW(dlg_, IDC_EdtIntTime, wide(decimal(n)));
}

void Win32SetupDialog::EdtTabEnter() {
    iTmpValue = numberOnEntry(windowText(GetDlgItem(dlg_, IDC_EdtTab)), TabBounds);
}

// Like the interval's exit, but no scroll bar has to follow the number.
void Win32SetupDialog::EdtTabExit() {
    SetDlgItemTextW(dlg_, IDC_EdtTab,
                    wide(decimal(numberOnExit(windowText(GetDlgItem(dlg_, IDC_EdtTab)), iTmpValue,
                                              TabBounds))));
}

void Win32SetupDialog::EdtStepEnter() {
    iTmpValue = numberOnEntry(windowText(GetDlgItem(dlg_, IDC_EdtStep)), StepBounds);
}

void Win32SetupDialog::EdtStepExit() {
    SetDlgItemTextW(dlg_, IDC_EdtStep,
                    wide(decimal(numberOnExit(windowText(GetDlgItem(dlg_, IDC_EdtStep)), iTmpValue,
                                              StepBounds))));
}

void Win32SetupDialog::BtnPlayClick() {
    const HWND list = GetDlgItem(dlg_, IDC_LBoxSound);
    const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (row == LB_ERR || !MPSound)
        return;
    // Copies the entries and takes the selected row; the row was checked against LB_ERR above, so
    // the index is valid.
    const std::u16string path = listEntries(list)[std::size_t(row)];
    if (!FileExists(TextPath(path))) {
        message(std::u16string(NoFileMessage), false);
        return;
    }
    // File name and device type are set before Open, which works from them. If Open fails, the
    // message is shown and the Stop button keeps its state.
    MPSound->setFileName(TextPath(path));
    MPSound->setDeviceType(dtAutoSelect);
    try {
        MPSound->Open();
    } catch (const MediaError &e) {
        message(e.message(), true);
        return;
    }
    try {
        MPSound->Play();
    } catch (const MediaError &) {
        // Not reported: the Stop button is enabled all the same.
    }
    EnableWindow(GetDlgItem(dlg_, IDC_BtnStop), TRUE);
}

void Win32SetupDialog::BtnStopClick() {
    // When nothing is playing the button is left as it is; a failed Stop also leaves it enabled,
    // so the user can try again.
    if (!MPSound || MPSound->Mode() != mpPlaying)
        return;
    try {
        MPSound->Stop();
    } catch (const MediaError &e) {
        message(e.message(), true);
        return;
    }
    EnableWindow(GetDlgItem(dlg_, IDC_BtnStop), FALSE);
}

// Runs from the player's OnNotify, set in the constructor. It disables Stop once the player
// reports that it has stopped; a notification in another mode changes nothing.
void Win32SetupDialog::MPSoundNotify() {
    if (MPSound && MPSound->Mode() == mpStopped)
        EnableWindow(GetDlgItem(dlg_, IDC_BtnStop), FALSE);
}

// The author's web page when the build names its host, otherwise the page
// shipped beside tavrin.scr.
void Win32SetupDialog::BtnHelpClick() {
    const std::string host = TAVRIN_HELP_HOST;
    const std::u16string address = host.empty()
                                       ? PathText(ExeName().parent_path() / "tavrin000.htm")
                                       : helpUrl(std::u16string(host.begin(), host.end()));
    // ShellExecuteW returns a number dressed as a handle: above 32 means success, and lower values
    // are error codes, such as 2 for a file not found.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(dlg_, nullptr, wide(address), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        message(std::u16string(HelpFailedMessage), false);
}

} // namespace tavrin
