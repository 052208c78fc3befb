// Form1's pages and the navigation panel: one page is shown at a time, chosen by
// the buttons on the left; "&About" opens the About window.
#include "Form1.h"

#include "About.h"
#include "LockableComboBox.h"
#include "RemovalPresenter.h"
#include "Widgets.h"

#include <QScreen>
#include <QPlainTextEdit>
#include <QTableView>

namespace fernwick {

void Form1::ShowPage(int n) {
    if (n < 0 || n >= kPageCount)
        return;
    SSTab1->SetPageShown(n, true);
    for (int page = 0; page < kPageCount; ++page)
        if (page != n)
            SSTab1->SetPageShown(page, false);
    // The keyboard goes on in the page: its list, or its first control.
    QWidget* const first[kPageCount] = {nullptr, scan_.ListView2, result_.ListView1, settings_.Combo1, Text3, nullptr};
    QWidget* target = first[n];
    if (target && !target->isEnabled())
        target = nullptr;
    if (!target) {
        QWidget* page = SSTab1->widget(n);
        for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
            if (!page->isAncestorOf(w))
                break;
            if (w->isEnabled() && w->focusPolicy() & Qt::TabFocus) {
                target = w;
                break;
            }
        }
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

void Form1::Command1_Click() { ShowPage(kStatusPage); }

// Shows the Scan page; the scan itself starts from that page's own button.
void Form1::Command2_Click() { ShowPage(kScanPage); }

void Form1::Command3_Click() { ShowResultsIfAny(); }

void Form1::ShowResultsIfAny() {
    const QAbstractItemModel* results = result_.ListView1->model();
    // With no rows, the page still holds "Undo Last Removal" when the last
    // removal can be taken back: after a restart, after "Finish", after a scan
    // that found nothing. The journal is read anew, since fernwick-scan --undo
    // shares it.
    if (results && results->rowCount() == 0)
        removal_->ReadJournal();
    if ((results && results->rowCount() > 0) || removal_->UndoOffered()) {
        ShowPage(kResultPage);
        return;
    }
    Inform(tr("No Results found in the Last Scan..."));
}

void Form1::Command4_Click() { ShowPage(kSettingsPage); }

void Form1::Command6_Click() { ShowAbout(); }

void Form1::ShowAbout() {
    if (!about_) {
        about_ = new About;
        if (const QScreen* screen = this->screen())
            about_->PlaceOn(screen->availableGeometry());
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

QWidget* Form1::AboutWindow() const { return about_.data(); }

} // namespace fernwick
