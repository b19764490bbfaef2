#pragma once
// Shared pieces of the login tests: a small catalogue file and a scripted answerer of modal
// dialogs.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace connecttest {

struct User {
    int id;
    QString login;
    int staffId; // 0: none
    bool deleted = false;
    QString password; // empty: no hash, only the empty password opens
    bool admin = false;
};

// An SQLite file with _Users, an empty _objects and OK_Staff (staff 1 "Иванов Иван Иванович", 2
// "Петров Пётр Петрович").
void createCatalogue(const QString &path, const std::vector<User> &users);
// Admin (1, staff 1, administrator), Reader (2, staff 2), Old (3, deleted).
std::vector<User> defaultUsers();
// An SQLite file with one unrelated table.
void createBareDatabase(const QString &path);

// Answers dialogs in turn; records the object name of each dialog it was given.
class Answerer {
public:
    using Step = std::function<int(QDialog &)>;
    Answerer();
    ~Answerer();
    void then(Step step) { m_steps.push_back(std::move(step)); }
    QStringList seen;

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
};

// Deletes the stored connection, resets ConnectInfo.
void resetState();
void storeRaw(const QByteArray &data); // CSAccess as given
QByteArray storedRaw();                // CSAccess, empty when missing
QString storedText();                  // CSAccess deciphered, padding dropped
QByteArray fileBytes(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace connecttest
