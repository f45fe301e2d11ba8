// The home screen's alert loads and its add-client dialog.
#include "shell/myhomepage.h"

#include "records/alertrules.h"
#include "records/clock.h"
#include "records/localserver.h"
#include "settings/preferencestore.h"
#include "shell/homeappbar.h"
#include "widgets/addclientdialog.h"
#include "widgets/clientdraft.h"
#include "widgets/dialogplacement.h"
#include "widgets/language.h"

namespace shop {

void MyHomePage::gedata()
{
    LocalServer::read(QStringLiteral("vessale.php"), this, [this](const ReadResult& answer) {
        if (!answer.ok())
            return; // nothing is reported; the counts keep what they show
        m_test = answer.rows;
        getventee();
    });
}

void MyHomePage::getventee()
{
    LocalServer::read(QStringLiteral("venteh.php"), this, [this](const ReadResult& answer) {
        if (!answer.ok())
            return;
        m_datavente = answer.rows;
        recomputeAlerts();
    });
}

void MyHomePage::recomputeAlerts()
{
    // Both lists are rebuilt whole at each run, so a count never holds a product twice
    // however many times the sale lines arrive. An unset `date` counts as 0 months here.
    m_reste2 = alerts::expiringAhead(m_test, Clock::today(), m_date);
    m_reste = alerts::lowStock(m_test, alerts::soldCounts(m_test, m_datavente), m_stock);
    m_appBar->showCounts(m_reste.size(), m_reste2.size());
}

void MyHomePage::openAddClient()
{
    auto* dialog = new AddClientDialog(*m_clientDraft, Language::read(PreferenceStore::instance()),
                                       m_accent, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    openDialog(dialog);
}

} // namespace shop
