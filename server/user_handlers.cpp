// Users (`users`) and the login log (`login_log`). Passwords arrive already hashed and are
// stored and served as given; nothing here reads or logs them.
#include "database.h"
#include "endpoints.h"
#include "row_sql.h"
#include "users.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace shop::server {
namespace {

qint64 insertUser(const Database& db, const NewUser& u)
{
    return insertRow(db, u"users"_s,
                     {{u"nom"_s, u.nom},
                      {u"prenom"_s, u.prenom},
                      {u"date"_s, u.date},
                      {u"card"_s, u.card},
                      {u"mot_de_pass"_s, u.motDePass},
                      {u"role"_s, u.role}});
}

} // namespace

qint64 addUser(Database& db, const NewUser& user)
{
    Transaction tx(db);
    const qint64 id = insertUser(db, user);
    tx.commit();
    return id;
}

bool hasAdmin(Database& db)
{
    QSqlQuery q = db.exec(u"SELECT COUNT(*) FROM `users` WHERE `role` = 'plm'"_s);
    return q.next() && q.value(0).toLongLong() > 0;
}

void addUserEndpoints(Endpoints& e)
{
    e.addRead(u"user.php"_s, {u"users"_s}, [](Context& c) {
        return readRows(c.db, u"SELECT `id_user`, `nom`, `prenom`, `date`, `card`, "
                              "`mot_de_pass`, `role` FROM `users` ORDER BY `id_user`"_s);
    });
    e.addRead(u"show.php"_s, {u"login_log"_s}, [](Context& c) {
        return readRows(c.db, u"SELECT `nom`, `prenom`, `date`, `card` FROM `login_log` "
                              "ORDER BY `row_id`"_s);
    });

    // A user added from the program is never an administrator.
    e.addWrite(u"utulisateur.php"_s,
               {u"nom"_s, u"prenom"_s, u"date"_s, u"card"_s, u"mot_de_pass"_s},
               [](Context& c, const Form& f) {
                   insertUser(c.db, {f.value(u"nom"_s), f.value(u"prenom"_s), f.value(u"date"_s),
                                     f.value(u"card"_s), f.value(u"mot_de_pass"_s), QString()});
               });
    // `role` is not editable from the program.
    e.addWrite(u"modefie_user.php"_s, {u"id_user"_s}, [](Context& c, const Form& f) {
        const qint64 id = f.rowId(u"id_user"_s);
        updatePosted(c.db, u"users"_s, f,
                     {{u"nom"_s, u"nom"_s},
                      {u"prenom"_s, u"prenom"_s},
                      {u"date"_s, u"date"_s},
                      {u"card"_s, u"card"_s},
                      {u"mot_de_pass"_s, u"mot_de_pass"_s}},
                     u"`id_user` = ?"_s, {id});
    });
    e.addWrite(u"supuser.php"_s, {u"id_user"_s}, [](Context& c, const Form& f) {
        c.db.exec(u"DELETE FROM `users` WHERE `id_user` = ?"_s, {f.rowId(u"id_user"_s)});
    });
    // The log keeps the day of each login: the log screen counts distinct days worked.
    e.addWrite(u"historique.php"_s, {u"nom"_s, u"prenom"_s, u"card"_s},
               [](Context& c, const Form& f) {
                   insertRow(c.db, u"login_log"_s,
                             {{u"nom"_s, f.value(u"nom"_s)},
                              {u"prenom"_s, f.value(u"prenom"_s)},
                              {u"date"_s, c.today()},
                              {u"card"_s, f.value(u"card"_s)}});
               });
}

} // namespace shop::server
