#pragma once

#include "core/ini_file.h"
#include "wire/wire_message.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OracleLob;
class OracleQuery;
class TOracleSession;

// The database container: an ini-like object whose sections are open statements of the
// catalogue and whose keys are the columns of the current row. Records load themselves
// by opening a section and reading keys, walk child lists with Eof/Next, and write with
// ExecuteSection, which runs one statement without touching the section stack.
// A container belongs to the thread that made it; the session outlives it.
//
// The statements since the last Commit or Rollback are one unit of work on one server
// session. The container connects the session only before the first of them: once the
// work has begun, a dropped connection or a session that has since logged on again
// fails every further statement and the Commit with "Session disconnected" instead of
// carrying on in a new transaction, until the caller's Rollback ends the failed work.
class TOraDBIniFile : public IniFile
{
public:
    static constexpr int kFetchRows = 100;
    // Texts of this many GBK bytes or more are bound through a temporary character LOB.
    static constexpr int kClobThresholdBytes = 2000;

    explicit TOraDBIniFile(TOracleSession &session);
    ~TOraDBIniFile() override;

    virtual std::unique_ptr<OracleQuery> CreateQuery();
    // Pushes a section and runs its statement (the catalogue key) with the binds: each
    // value is typed by its own type; a list is an array bind.
    virtual void OpenSection(const QString &name, const QString &statement, const QStringList &bindNames = {},
                             const QVariantList &bindValues = {});
    virtual bool Eof() const;
    virtual void Next();
    // Returns to the section below; the outermost section stays until ClearStack.
    virtual void CloseSection();
    virtual void ClearStack();
    // Fails when the work did not reach the server session that would commit it.
    virtual void Commit();
    // Also ends work whose connection is gone; the next statement starts afresh.
    virtual void Rollback();
    // Told once when the work begun since the last Commit or Rollback is gone: its
    // connection dropped, its commit failed or the caller rolled it back. Whoever started
    // the save puts its records back into their pending state here.
    void setWorkLostHandler(std::function<void()> handler) { m_onWorkLost = std::move(handler); }
    // Between the loss of the work's connection and the Rollback.
    bool WorkLost() const { return m_workLost; }
    // A bind variable of the last statement after execution (e.g. "res_id").
    virtual WireValue ReadOutput(const QString &name) const;
    // The same for a batch statement, whose outputs are arrays.
    QList<WireValue> ReadOutputArray(const QString &name) const;
    bool OutputIsArray(const QString &name) const;

    void ExecuteSection(const QString &name, const QString &statement, const QStringList &bindNames = {},
                        const QVariantList &bindValues = {});

    QString CurrentSection() const { return m_currentSection; }
    OracleQuery *CurrentQuery() const { return m_current; }

    // Keys are columns of the current row; the section argument is ignored.
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) override;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) override;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) override;
    double ReadFloat(const QString &section, const QString &key, double defaultValue) override;
    OleDate ReadDate(const QString &section, const QString &key, OleDate defaultValue) override;
    OleDate ReadDateTime(const QString &section, const QString &key, OleDate defaultValue) override;
    // The column must exist.
    OleDate ReadTime(const QString &section, const QString &key, OleDate defaultValue) override;
    int ReadBinaryStream(const QString &section, const QString &key, QIODevice &target) override;

    // Declare a variable of the key's name on the current statement and set it.
    void WriteString(const QString &section, const QString &key, const QString &value) override;
    void WriteInteger(const QString &section, const QString &key, int value) override;
    void WriteBool(const QString &section, const QString &key, bool value) override;
    void WriteFloat(const QString &section, const QString &key, double value) override;
    void WriteDate(const QString &section, const QString &key, OleDate value) override;
    void WriteDateTime(const QString &section, const QString &key, OleDate value) override;
    void WriteTime(const QString &section, const QString &key, OleDate value) override;
    void UpdateFile() override {}

    // Not supported on this container.
    void WriteBinaryStream(const QString &section, const QString &key, QIODevice &source) override;
    QStringList ReadSection(const QString &section) override;
    QStringList ReadSections() override;
    QStringList ReadSectionValues(const QString &section) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &key) override;
    bool SectionExists(const QString &section) override;
    bool ValueExists(const QString &section, const QString &key) override;

protected:
    // Sections that are opened but not run: they read as having no rows.
    virtual bool skipsSection(const QString &name) const;

private:
    struct Section;

    std::optional<WireValue> field(const QString &key) const;
    void bind(OracleQuery &query, const QString &name, const QVariant &value);
    void setVariable(const QString &key, WireType type, const WireValue &value);
    void freeTemporaryLobs();
    const OracleQuery &executed(const QString &name) const;
    // Connects the session when no work has begun; fails when the work's session is gone.
    void beginStatement();
    bool sessionHoldsWork() const;
    void loseWork();

    TOracleSession &m_session;
    std::vector<std::unique_ptr<Section>> m_stack;
    std::unique_ptr<OracleQuery> m_scratchQuery;
    OracleQuery *m_current = nullptr;
    OracleQuery *m_lastExecuted = nullptr; // whose outputs ReadOutput answers
    QString m_currentSection;
    bool m_execMode = false;
    bool m_currentSkipped = false;
    std::vector<OracleLob> m_temporaryLobs;
    std::optional<quint64> m_workLogon; // the session's logon that the open work runs on
    bool m_workLost = false;
    std::function<void()> m_onWorkLost;
};
