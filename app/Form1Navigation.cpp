// Form1's pages and the navigation panel: one page is shown at a time, chosen by
// the buttons on the left; "&About" opens the About window.
#include "Form1.h"

#include "About.h"
#include "Widgets.h"

#include <QScreen>
#include <QTableView>

namespace fernwick {

void Form1::ShowPage(int n) {
    if (n < 0 || n >= kPageCount)
        return;
    SSTab1->SetPageShown(n, true);
    for (int page = 0; page < kPageCount; ++page)
        if (page != n)
            SSTab1->SetPageShown(page, false);
}

void Form1::Command1_Click() { ShowPage(kStatusPage); }

// Shows the Scan page; the scan itself starts from that page's own button.
void Form1::Command2_Click() { ShowPage(kScanPage); }

void Form1::Command3_Click() {
    const QAbstractItemModel* results = ListView1->model();
    if (results && results->rowCount() > 0) {
        ShowPage(kResultPage);
        return;
    }
    Inform(QStringLiteral("No Results found in the Last Scan..."));
}

void Form1::Command4_Click() { ShowPage(kSettingsPage); }

void Form1::Command6_Click() {
    // One About window: asked for again while it is open, it comes to the front.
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
