#pragma once

#include "app/CompanyCatalog.h"
#include "app/CompanySession.h"
#include "app/Installation.h"

#include <QMainWindow>

class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;

namespace quorvel {

class CompanyListModel;
class Operator;
class TFormLogin;
class TFormMsg;

namespace dispatch {
class TForm1;
}

// The main window: the installation's companies with their staff, and the way into one of them –
// connect, log in, refresh the user's service rows, then the dispatch window.
class TFormCompany : public QMainWindow {
    Q_OBJECT
public:
    TFormCompany(Installation installation, Operator& op, QWidget* parent = nullptr);
    ~TFormCompany() override;

    // The OK command ("&OK" or a double-click on a row).
    void BitBtn1Click();

    CompanyCatalog& catalog() { return m_catalog; }
    CompanySession& session() { return m_session; }
    std::optional<CompanyList::Company> selectedCompany() const { return m_catalog.current(); }
    // Makes the row with this code the selected one; false when there is none.
    bool selectCompany(const QString& code);

    // The windows of the first OK; null until then.
    TFormMsg* FormMsg() const { return m_formMsg; }
    TFormLogin* FormLogin() const { return m_formLogin; }
    dispatch::TForm1* Form1() const { return m_form1; }
    // Service rows prepared by the latest login.
    const ServiceRowPreparer::Outcome& lastPreparation() const { return m_lastPreparation; }

    QTableView* companyGrid() const { return wwDBGrid1; }
    CompanyListModel* companyModel() const { return m_model; }
    QLineEdit* searchBox() const { return wwIncrementalSearch1; }
    QLineEdit* totalStaffBox() const { return Edit1; }
    QLabel* serverLabel() const { return Label3; }
    QPushButton* okButton() const { return BitBtn1; }
    QPushButton* closeButton() const { return BitBtn2; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    void createWindows();
    void followCurrentRow();
    void gridRowChanged(const QModelIndex& current);
    void searchTextEdited(const QString& text);
    void chooseCompany();
    void PrepareEmpServ();

    Installation m_installation;
    Operator& m_operator;
    CompanyCatalog m_catalog; // AdsConnection1 + TableMCompany
    CompanySession m_session; // databasemain + the company's tables
    ServiceRowPreparer::Outcome m_lastPreparation;

    TFormMsg* m_formMsg = nullptr;
    TFormLogin* m_formLogin = nullptr;
    dispatch::TForm1* m_form1 = nullptr;

    CompanyListModel* m_model = nullptr;
    QTableView* wwDBGrid1 = nullptr;
    QLineEdit* wwIncrementalSearch1 = nullptr;
    QLineEdit* Edit1 = nullptr; // staff total
    QLabel* Label3 = nullptr;   // server information
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
};

} // namespace quorvel
