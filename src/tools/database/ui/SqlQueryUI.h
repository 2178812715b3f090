#pragma once
// The SQL Query tool: one SQLite database at a time (a file or the practice
// database in memory), its tables in a menu, SQL run statement by statement
// on a worker thread, the last query's rows in a list, copied as TSV or saved
// as CSV.
#include "toolkit/KitView.h"
#include "tools/database/SqlQueryRunner.h"

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class SqlResultModel;
namespace SyntaxArea {
class Editor;
}

class SqlQueryUI : public KitView {
    Q_OBJECT
public:
    explicit SqlQueryUI(QWidget* parent = nullptr);
    ~SqlQueryUI() override;

    // Runs the editor's script; while a run is going, Run stops it.
    void RunSQL();
    void OpenDatabase(const QString& path);
    // OpenDatabase opens the file on a worker; the outcome arrives through
    // OpenJob()'s Finished.
    void UseDatabase(std::shared_ptr<SqlDatabase> db, const QString& name);
    void UseDatabase(std::shared_ptr<SqlDatabase> db, const QString& name, const QStringList& tables);
    void RefreshTables(const QStringList& names);
    void ClearResults();
    void UpdateControls();
    void SetStatus(const QString& message, bool isError);

    bool HasDatabase() const { return bool(mDB); }
    bool HasResults() const { return mHasResults; }
    SqlQueryJob* Job() const { return mJob; }
    SqlOpenJob* OpenJob() const { return mOpenJob; }
    SqlResultModel* Results() const { return mModel; }

    QPushButton* OpenButton() const { return mOpenButton; }
    QLabel* DbLabel() const { return mDbLabel; }
    QComboBox* TableMenu() const { return mTableMenu; }
    QPushButton* RunButton() const { return mRunButton; }
    QPushButton* FormatButton() const { return mFormatButton; }
    SyntaxArea::Editor* InputArea() const { return mInputArea; }
    QLabel* ResultsInfoLabel() const { return mResultsInfoLabel; }
    QTableView* ResultsList() const { return mResultsList; }
    QLabel* Status() const { return mStatusLabel; }
    QLabel* HintLabel() const { return mHintLabel; }

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void FileLoaded(const QString& text, const QString& file) override;
    void FileError(const QString& message) override;
    void ClearRequested() override;

private:
    void OpenButton_Pressed();
    void TableMenu_SelectionChanged(int row);
    void FormatButton_Pressed();
    void CopyButton_Pressed();
    void SaveButton_Pressed();
    void OpenFinished(const QString& path, const SqlOpenOutcome& outcome);
    void RunFinished(const SqlRunOutcome& outcome, const QStringList& tables);
    void ShowRows(const SqlRunOutcome& outcome);
    void SetRunning(bool running);

    std::shared_ptr<SqlDatabase> mDB;
    QString mDBName;
    bool mHasResults = false;
    bool mRunAfterReceive = false;
    bool mUpdatingMenu = false;
    SqlQueryJob* mJob;
    SqlOpenJob* mOpenJob;
    SqlResultModel* mModel;

    QPushButton* mOpenButton;
    QLabel* mDbLabel;
    QComboBox* mTableMenu;
    QPushButton* mRunButton;
    QPushButton* mFormatButton;
    QLabel* mHintLabel;
    QLabel* mTablesLabel;
    QLabel* mInputLabel;
    SyntaxArea::Editor* mInputArea;
    QLabel* mResultsLabel;
    QLabel* mResultsInfoLabel;
    QTableView* mResultsList;
    QLabel* mStatusLabel;
};
