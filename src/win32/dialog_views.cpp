/*
 * Ties the Forms of the dialogs to windows made on demand. The constructor registers a builder and
 * an observer for each Form; the first Visible change that finds the Form shown runs the builder,
 * and later changes go to the finished window's follow(). The message loop offers its messages to
 * dialogMessage, which passes over dialogs not yet built.
 */
#include "win32/dialog_views.h"

namespace qs::win32 {

DialogViews::DialogViews(TForm1& f, HWND mainWindow) {
    auto dialog = [&](Form& form, std::function<std::unique_ptr<DialogWindow>()> build) {
        // Each entry has its own heap block because the observer keeps a reference to it; entries
        // stored directly in the vector would move as it grows.
        dialogs_.push_back(std::make_unique<Dialog>(Dialog{&form, std::move(build), nullptr}));
        Dialog& d = *dialogs_.back();
        // A window just built needs no follow() here, as its constructor shows it. Until build()
        // returns, window is still null, so a Bounds change reported meanwhile is ignored.
        form.observe([&d](Property p) {
            if (d.window)
                d.window->follow(p);
            else if (p == Property::Visible && d.form->visible())
                d.window = d.build();
        });
    };
    // The builder runs after this constructor has returned: ps names a member of f, not a local,
    // so f must outlive these views.
    auto& ps = f.PortSelectionDialog;
    dialog(ps.form, [&ps, mainWindow] {
        return std::make_unique<DialogWindow>(
            ps.form,
            std::initializer_list<Control*>{&ps.Bevel1, &ps.Label1, &ps.Label2, &ps.PortSelectionBox,
                                            &ps.BaudSelectionBox, &ps.OpenportButton, &ps.CloseportButton, &ps.OKBtn,
                                            &ps.Label3, &ps.DeviceList, &ps.AddDeviceButton},
            mainWindow);
    });
    auto& np = f.NewPortNameDialog;
    dialog(np.form, [&np, mainWindow] {
        return std::make_unique<DialogWindow>(
            np.form, std::initializer_list<Control*>{&np.Bevel1, &np.Label1, &np.PortNameEdit, &np.OKBtn, &np.CancelBtn},
            mainWindow);
    });
    auto& rp = f.RemovePortNameDialog;
    dialog(rp.form, [&rp, mainWindow] {
        return std::make_unique<DialogWindow>(
            rp.form, std::initializer_list<Control*>{&rp.Bevel1, &rp.Label1, &rp.PortNameBox, &rp.OKBtn, &rp.CancelBtn},
            mainWindow);
    });
    auto& pd = f.tools.sending.dialog;
    dialog(pd.form, [&pd, mainWindow] {
        return std::make_unique<DialogWindow>(pd.form,
                                              std::initializer_list<Control*>{&pd.Label1, &pd.CharDelayEdit, &pd.Label2,
                                                                              &pd.LineDelayEdit, &pd.OKBtn,
                                                                              &pd.CancelBtn},
                                              mainWindow);
    });
    auto& rw = f.lineControl.dialog;
    dialog(rw.form, [&rw, mainWindow] {
        return std::make_unique<DialogWindow>(
            rw.form,
            std::initializer_list<Control*>{&rw.LineLabel, &rw.LineBox, &rw.PolarityLabel, &rw.PolarityBox,
                                            &rw.PulseLabel, &rw.PulseEdit, &rw.WaitLabel, &rw.WaitEdit,
                                            &rw.BreakLabel, &rw.BreakEdit, &rw.OKBtn, &rw.CancelBtn},
            mainWindow);
    });
}

bool DialogViews::dialogMessage(MSG& msg) {
    for (const auto& d : dialogs_) {
        if (!d->window) continue;
        HWND w = d->window->hwnd();
        // IsDialogMessageW dispatches what it handles itself, so after true the loop must not
        // dispatch the message again.
        if ((msg.hwnd == w || IsChild(w, msg.hwnd)) && IsDialogMessageW(w, &msg)) return true;
    }
    return false;
}

}  // namespace qs::win32
