// The server's administrator turned against the lot: with psql and without
// the table password, every value, key, comment and column type of a
// protected table is theirs to change. Each change must end in a message
// naming the table and the field, never in one customer's data shown as
// another's.
#include "EngineParam.h"
#include "ProtectionFixture.h"

#include "environment/TableProtection.h"
#include "orders/exchange/OrderXmlExport.h"
#include "store/EngineError.h"
#include "store/Transaction.h"

#include <libpq-fe.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <functional>

using namespace vigilo;
using environment::TableProtection;
using environment::tablePassword;
using store::EngineError;
using store::Table;

namespace {

// Describes one seller; number is the order number stored in CIS_ZAK.
struct Person {
    const char* number;
    const char* firstName;
    const char* surname;
    const char* birthNumber;
};
// None of these names, surnames or birth numbers may ever appear in an error message.
const Person kPeople[] = {
    {"31/26", "Jaroslava", "Nováková", "655123/4567"},
    {"34/26", "Květoslav", "Dvořák", "700101/1234"},
};

// The table's schema-qualified, quoted name, usable both in SQL and in regclass casts.
const char kPrijeti[] = "\"ZURUV1\".\"Prijeti\"";

std::string quoted(const QString& text)
{
    return "'" + text.toStdString() + "'";
}

// A value sealed as tables protected before values were bound to their rows
// hold it (docs/server.md): form 1, nonce, ciphertext and tag, the table's
// and the field's names authenticated. Written with OpenSSL alone, so a table
// of that time is known to open whatever the program's cipher became.
std::string unboundSeal(const QByteArray& sessionKey, const std::string& field, const store::Value& value)
{
    // mid(2, 64) skips the leading x' of the session key and takes its 64 hex digits, which decode
    // to 32 raw bytes.
    const QByteArray raw = QByteArray::fromHex(sessionKey.mid(2, 64));
    unsigned char key[32];
    unsigned int keyLength = 0;
    const char purpose[] = "Vigilo server table values";
    // The value key is an HMAC-SHA256 of the fixed purpose text, keyed by the raw session key.
    // sizeof − 1 leaves out the string's terminating zero.
    HMAC(EVP_sha256(), raw.constData(), static_cast<int>(raw.size()), reinterpret_cast<const unsigned char*>(purpose),
         sizeof purpose - 1, key, &keyLength);
    // The plaintext is one kind byte, then either an integer as eight bytes, least significant
    // first, or the text bytes as they are. For example, integer 1 gives the kind byte followed by
    // 01 00 00 00 00 00 00 00.
    std::string plain(1, static_cast<char>(value.kind));
    if (value.kind == store::Value::Kind::Integer) {
        auto number = static_cast<quint64>(value.number);
        for (int i = 0; i < 8; ++i, number >>= 8)
            plain += static_cast<char>(number & 0xFF);
    } else if (value.kind == store::Value::Kind::Text) {
        plain += value.text;
    }
    // The authenticated data holds the form byte, the table name and the field name, separated by
    // a zero byte, and nothing of the row. A value sealed this way therefore checks out in any row
    // of the same field.
    const std::string aad = std::string(1, '\x01') + "PRIJETI" + '\0' + field;
    unsigned char nonce[12];
    RAND_bytes(nonce, sizeof nonce);
    // 16 extra bytes are reserved after the ciphertext for the GCM tag.
    std::string body(plain.size() + 16, '\0');
    auto* out = reinterpret_cast<unsigned char*>(body.data());
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce);
    EVP_EncryptUpdate(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(aad.data()),
                      static_cast<int>(aad.size()));
    EVP_EncryptUpdate(ctx, out, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(ctx, out + length, &length);
    // The tag is read after the final call and stored directly behind the ciphertext.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out + plain.size());
    EVP_CIPHER_CTX_free(ctx);
    // The sealed layout is the form byte 1, the 12-byte nonce, the ciphertext and the tag. The
    // "\x" prefix turns its hex into PostgreSQL's bytea input form.
    const QByteArray sealed = QByteArray(1, '\x01') + QByteArray(reinterpret_cast<const char*>(nonce), sizeof nonce)
        + QByteArray(body.data(), static_cast<qsizetype>(body.size()));
    return "\\x" + sealed.toHex().toStdString();
}

// Two orders of Prijeti on the server, protected, their sellers' personal data in them.
class HostileAdministratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a server the test is skipped before any table is touched.
        VIGILO_SKIP_WITHOUT_SERVER(inst);
        ASSERT_TRUE(raw.connected());
        intake.open();
        for (const Person& p : kPeople) {
            intake.append();
            intake.setText("CIS_ZAK", p.number);
            intake.setText("JMENO_PRODAVAJICIHO", QString::fromUtf8(p.firstName));
            intake.setText("PRIJM_PRODAVAJICIHO", QString::fromUtf8(p.surname));
            intake.setText("RC_PRODAVAJICIHO", p.birthNumber);
            intake.setBoolean("OBCAN", true);
            intake.post();
        }
        intake.close();
        // protect seals the rows only after they have been written in plain form.
        protection.protect(intake);
        // Dialogs shown during setup are cleared, so that later checks see only what the test
        // itself caused.
        inst.dialogs.shown.clear();
    }

    store::pg::Result run(const std::string& sql) { return raw.run(sql); }

    QStringList column(const std::string& sql)
    {
        const store::pg::Result result = run(sql);
        QStringList values;
        for (int r = 0; r < PQntuples(result.get()); ++r)
            values << QString::fromUtf8(PQgetvalue(result.get(), r, 0));
        return values;
    }

    // Returns the first row's first value, or an empty string when the query returns no rows.
    QString one(const std::string& sql) { return column(sql).value(0); }

    // Column names come back in column order, without dropped columns. The enciphered columns are
    // the ones of type bytea, so value(0) of the sealed list is the first enciphered field, and
    // messages are expected to name it.
    QStringList columns(bool sealedOnly)
    {
        return column(std::string("SELECT attname FROM pg_attribute WHERE attrelid = '") + kPrijeti
                      + "'::regclass AND attnum > 0 AND NOT attisdropped"
                      + (sealedOnly ? " AND atttypid = 'bytea'::regtype" : "") + " ORDER BY attnum");
    }

    // Each name is double-quoted so that the server keeps its upper case.
    std::string columnList(const QStringList& names)
    {
        QStringList quotedNames;
        for (const QString& name : names)
            quotedNames << "\"" + name + "\"";
        return quotedNames.join(", ").toStdString();
    }

    // The rows as protected, to put back after each change.
    void keepRows()
    {
        run(std::string("CREATE TABLE public.kept AS SELECT * FROM ") + kPrijeti);
    }
    void restoreRows()
    {
        // Every row is replaced, keys included, so each sealed value is back in the row it was
        // sealed for.
        run(std::string("DELETE FROM ") + kPrijeti);
        run(std::string("INSERT INTO ") + kPrijeti + " SELECT * FROM public.kept");
    }

    // What the program reads of a seller, through handles of its own.
    QString seller(const char* number)
    {
        // A fresh handle on each call means nothing read earlier by intake can answer for the
        // server's current rows.
        Table table(inst.session, "ZURUV1", "Prijeti.DB");
        table.open();
        // A missing order gives a marker text instead of throwing, so expectRefused can report it
        // as an unexpected read.
        if (!table.locate("CIS_ZAK", number))
            return QStringLiteral("<none>");
        return QStringList{table.text("CIS_ZAK"), table.text("JMENO_PRODAVAJICIHO"), table.text("PRIJM_PRODAVAJICIHO"),
                           table.text("RC_PRODAVAJICIHO")}
            .join('|');
    }
    QStringList sellers()
    {
        QStringList read;
        Table table(inst.session, "ZURUV1", "Prijeti.DB");
        table.open();
        for (table.first(); !table.eof(); table.next())
            read << table.text("CIS_ZAK") + "|" + table.text("JMENO_PRODAVAJICIHO") + "|"
                    + table.text("RC_PRODAVAJICIHO");
        return read;
    }
    QString exported(const char* number)
    {
        return OrderXmlExport(inst.session, "ZURUV1", inst.clock).document(number).join('\n');
    }

    // Every way the program reads the order must fail with the message,
    // naming the table; what it says must hold nobody's personal data.
    void expectRefused(const char* number, const QString& message)
    {
        // Three ways of reading: locating one order, walking every row, and exporting the order to
        // XML. Each of them must throw.
        const std::pair<const char*, std::function<QString()>> reads[] = {
            {"locate", [&] { return seller(number); }},
            {"walk", [&] { return sellers().join('\n'); }},
            {"XML export", [&] { return exported(number); }},
        };
        for (const auto& [how, read] : reads) {
            SCOPED_TRACE(how);
            try {
                // If the read returns at all, the failure shows what was read.
                ADD_FAILURE() << "read as " << read().toStdString();
            } catch (const EngineError& e) {
                // The message must start with the expected text and contain the table's path.
                EXPECT_TRUE(e.message().startsWith(message)) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(intake.path())) << e.message().toStdString();
                for (const Person& p : kPeople) {
                    for (const char* value : {p.firstName, p.surname, p.birthNumber})
                        EXPECT_FALSE(e.message().contains(QString::fromUtf8(value))) << e.message().toStdString();
                }
            }
        }
    }

    static QString failedCheck(const QString& field)
    {
        return QStringLiteral("Table is damaged: a value of field %1 fails its check.").arg(field);
    }
    static QString changedLayout(const QString& field)
    {
        return QStringLiteral("Table is damaged: the layout of field %1 was changed.").arg(field);
    }

    // The table as an earlier program protected it: every value sealed
    // without its row, the verifier of that time in the table's comment.
    void makeUnbound()
    {
        // The key is the one the installation's table password gives in this session, which is the
        // key the table was protected with.
        const QByteArray key = inst.session.keyFor(tablePassword(code));
        const QStringList sealed = columns(true);
        Table table(inst.session, "ZURUV1", "Prijeti.DB");
        table.open();
        std::vector<std::string> updates;
        // The values are read through the program, in plain form, and then sealed again in the old
        // form. The updates are run only after the handle is closed.
        for (table.first(); !table.eof(); table.next()) {
            std::string sets;
            for (const QString& name : sealed) {
                const int index = table.fieldIndex(name);
                sets += (sets.empty() ? "\"" : ", \"") + name.toStdString() + "\" = '"
                    + unboundSeal(key, name.toStdString(), table.value(index)) + "'";
            }
            // Each row is addressed by its PORADI key.
            updates.push_back(std::string("UPDATE ") + kPrijeti + " SET " + sets
                              + " WHERE \"PORADI\" = " + std::to_string(table.integer("PORADI")));
        }
        table.close();
        for (const std::string& update : updates)
            run(update);
        // The verifier is the old-form seal of the text "PRIJETI" with an empty field name.
        // substr(2) drops the "\x", so the comment holds plain hex starting with the form byte
        // "01".
        const std::string verifier =
            unboundSeal(key, "", store::Value{store::Value::Kind::Text, 0, "PRIJETI"}).substr(2);
        run(std::string("COMMENT ON TABLE ") + kPrijeti + " IS 'vigilo protected " + verifier + "'");
    }

    QString tableComment()
    {
        return one(std::string("SELECT obj_description('") + kPrijeti + "'::regclass, 'pg_class')");
    }

    // Members are initialised in declaration order, and every member below uses inst, so inst must
    // stay first.
    test::TestInstallation inst{test::Engine::Server};
    QString code = inst.context.identity.installationCode;
    Table intake{inst.session, QStringLiteral("ZURUV1"), QStringLiteral("Prijeti.DB")};
    TableProtection protection{inst.session, inst.dialogs, inst.programDirectory(), code};
    test::RawServer raw{inst.session};
};

} // namespace

TEST_F(HostileAdministratorTest, AValueMovedToAnotherRowFailsItsCheck)
{
    // The sealed list drives the swaps and the copy from the other environment.
    const QStringList sealed = columns(true);
    // Every column except PORADI, so that a copied row can receive a key of its own.
    const QStringList allButKey = [&] {
        QStringList names = columns(false);
        names.removeAll(QStringLiteral("PORADI"));
        return names;
    }();
    // The keys are ordered by order number, so keys[0] belongs to 31/26 and keys[1] to 34/26.
    const QStringList keys = column(std::string("SELECT \"PORADI\" FROM ") + kPrijeti + " ORDER BY \"CIS_ZAK\"");
    ASSERT_EQ(keys.size(), 2);
    // %1 becomes the column list. Each of the two rows takes the kept values of the other order,
    // so the server-side data is swapped while the plain keys stay in place.
    const std::string swapWith = " = (SELECT %1 FROM public.kept k WHERE k.\"CIS_ZAK\" = CASE t.\"CIS_ZAK\" "
                                 "WHEN '31/26' THEN '34/26' ELSE '31/26' END) "
                                 "WHERE t.\"CIS_ZAK\" IN ('31/26', '34/26')";
    const auto swap = [&](const QStringList& fields) {
        const std::string list = columnList(fields);
        return std::string("UPDATE ") + kPrijeti + " t SET (" + list + ")"
            + QString::fromStdString(swapWith).arg(QString::fromStdString(list)).toStdString();
    };
    // The row of 31/26 again, every field as it was but the key and the order number.
    const auto copyOf31 = [&](const char* number) {
        // CIS_ZAK is replaced by the quoted new number, which the SELECT takes as a constant.
        // Every other column is copied from 31/26's kept row. PORADI is left out of the insert, so
        // the copy does not receive 31/26's key.
        QStringList values = allButKey;
        values.replaceInStrings(QRegularExpression(QStringLiteral("^CIS_ZAK$")), QStringLiteral("'%1'").arg(number));
        QStringList select;
        for (const QString& v : values)
            select << (v.startsWith('\'') ? v : "\"" + v + "\"");
        return std::string("INSERT INTO ") + kPrijeti + " (" + columnList(allButKey) + ") SELECT "
            + select.join(", ").toStdString() + " FROM public.kept WHERE \"CIS_ZAK\" = '31/26'";
    };

    // Another environment of the lot on the same server, its own order 31/26 in the same first row.
    Table other(inst.session, "ZURUV2", "Prijeti.DB");
    other.open();
    other.append();
    other.setText("CIS_ZAK", "31/26");
    other.setText("JMENO_PRODAVAJICIHO", "Bohumil");
    other.setText("RC_PRODAVAJICIHO", "520303/0303");
    other.post();
    other.close();
    protection.protect(other);
    // The other environment's row must have the same key as 31/26 here. That way, only the
    // environment differs between the two sealed values.
    ASSERT_EQ(one("SELECT \"PORADI\" FROM \"ZURUV2\".\"Prijeti\""), keys[0]);
    const std::string fromOther = std::string("UPDATE ") + kPrijeti + " t SET (" + columnList(sealed)
        + ") = (SELECT " + columnList(sealed) + " FROM \"ZURUV2\".\"Prijeti\") WHERE t.\"CIS_ZAK\" = '31/26'";

    struct Case {
        const char* what;
        std::vector<std::string> sql;
        const char* victim; // the order that would show another's person
        QString field;      // the field the message names
    };
    const Case cases[] = {
        {"every enciphered value of two orders swapped", {swap(sealed)}, "31/26", sealed.value(0)},
        {"the birth numbers and first names of two orders swapped",
         {swap({"RC_PRODAVAJICIHO", "JMENO_PRODAVAJICIHO"})}, "31/26", "RC_PRODAVAJICIHO"},
        {"the whole row of 31/26 copied as 99/26", {copyOf31("99/26")}, "99/26", sealed.value(0)},
        {"the whole row of 31/26 moved to another key",
         {copyOf31("31/26"), std::string("DELETE FROM ") + kPrijeti + " WHERE \"PORADI\" = " + keys[0].toStdString()},
         "31/26", sealed.value(0)},
        {"every enciphered value of 31/26 from the same order and key of another environment", {fromOther}, "31/26",
         sealed.value(0)},
        {"the plain order numbers of two rows swapped",
         {std::string("UPDATE ") + kPrijeti
          + " SET \"CIS_ZAK\" = CASE \"CIS_ZAK\" WHEN '31/26' THEN '34/26' ELSE '31/26' END"},
         "31/26", sealed.value(0)},
        {"the keys of two rows swapped",
         {std::string("UPDATE ") + kPrijeti + " SET \"PORADI\" = -1 WHERE \"PORADI\" = " + keys[0].toStdString(),
          std::string("UPDATE ") + kPrijeti + " SET \"PORADI\" = " + keys[0].toStdString() + " WHERE \"PORADI\" = "
              + keys[1].toStdString(),
          std::string("UPDATE ") + kPrijeti + " SET \"PORADI\" = " + keys[1].toStdString() + " WHERE \"PORADI\" = -1"},
         "31/26", sealed.value(0)},
    };
    // The rows are kept only after the other environment exists and before any change, so each
    // restore returns to the protected state.
    keepRows();
    const QStringList before = sellers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& sql : c.sql)
            run(sql);
        expectRefused(c.victim, failedCheck(c.field));
        // Each case is undone before the next one runs. Reading after the restore must give the
        // same sellers as before, which shows that a refused read left nothing changed.
        restoreRows();
        EXPECT_EQ(sellers(), before);
    }
    EXPECT_EQ(seller("31/26"), QString::fromUtf8("31/26|Jaroslava|Nováková|655123/4567"));

    // The other environment's table whole, its verifier with it: not this table's password.
    const std::string otherComment = one("SELECT obj_description('\"ZURUV2\".\"Prijeti\"'::regclass, 'pg_class')")
                                         .toStdString();
    run(std::string("DELETE FROM ") + kPrijeti);
    run(std::string("INSERT INTO ") + kPrijeti + " SELECT * FROM \"ZURUV2\".\"Prijeti\"");
    run(std::string("COMMENT ON TABLE ") + kPrijeti + " IS '" + otherComment + "'");
    // With a verifier made under another password, the read fails the password check before any
    // value is looked at.
    expectRefused("31/26", QStringLiteral("Invalid password or damaged table."));
}

// What the server can still do: put back a value the same field of the same row held before.
TEST_F(HostileAdministratorTest, AnOlderValueOfTheSameRowAndFieldIsAllTheServerCanPutBack)
{
    // The server's sealed birth number of 31/26, taken before the edit below seals a new one.
    const std::string older = raw.value("Prijeti", "RC_PRODAVAJICIHO", "31/26");
    intake.open();
    ASSERT_TRUE(intake.locate("CIS_ZAK", "31/26"));
    intake.edit();
    intake.setText("RC_PRODAVAJICIHO", "655123/0000");
    intake.post();
    intake.close();
    EXPECT_EQ(seller("31/26"), QString::fromUtf8("31/26|Jaroslava|Nováková|655123/0000"));

    // Putting the older sealed value back into the same row and field is accepted and reads as the
    // earlier birth number.
    run(std::string("UPDATE ") + kPrijeti + " SET \"RC_PRODAVAJICIHO\" = '" + older + "' WHERE \"CIS_ZAK\" = '31/26'");
    EXPECT_EQ(seller("31/26"), QString::fromUtf8("31/26|Jaroslava|Nováková|655123/4567"));
    // The same value in the other order is another row's.
    run(std::string("UPDATE ") + kPrijeti + " SET \"RC_PRODAVAJICIHO\" = '" + older + "' WHERE \"CIS_ZAK\" = '34/26'");
    expectRefused("34/26", failedCheck("RC_PRODAVAJICIHO"));
}

TEST_F(HostileAdministratorTest, AChangedLayoutOfAnEncipheredFieldIsNamed)
{
    const std::string name = "\"JMENO_PRODAVAJICIHO\"";
    const std::string target = std::string(kPrijeti) + "." + name;
    const QString comment = one(std::string("SELECT col_description('") + kPrijeti
                                + "'::regclass, attnum) FROM pg_attribute WHERE attrelid = '" + kPrijeti
                                + "'::regclass AND attname = 'JMENO_PRODAVAJICIHO'");
    // The column comment must carry the sealed type and width for the layout cases below to change
    // them.
    ASSERT_TRUE(comment.startsWith("vigilo sealed alpha ")) << comment.toStdString();
    const QString protectedComment = tableComment();
    const std::string setComment = "COMMENT ON COLUMN " + target + " IS ";
    const std::string restoreComment = setComment + quoted(comment);
    // The column is converted to text and back through hex, so the undo restores the same bytes.
    const std::string toText = std::string("ALTER TABLE ") + kPrijeti + " ALTER COLUMN " + name
        + " TYPE text USING encode(" + name + ", 'hex')";
    const std::string toBytea = std::string("ALTER TABLE ") + kPrijeti + " ALTER COLUMN " + name
        + " TYPE bytea USING decode(" + name + ", 'hex')";
    // The same comment with its width replaced by 5, so only the width differs from the original.
    QString narrower = comment;
    narrower.replace(QRegularExpression(QStringLiteral("alpha \\d+")), QStringLiteral("alpha 5"));

    struct Case {
        const char* what;
        std::vector<std::string> change;
        std::vector<std::string> undo;
        QString field;
    };
    const Case cases[] = {
        {"its comment removed", {setComment + "NULL"}, {restoreComment}, "JMENO_PRODAVAJICIHO"},
        {"its comment unreadable", {setComment + "'vigilo sealed'"}, {restoreComment}, "JMENO_PRODAVAJICIHO"},
        {"another type in its comment", {setComment + "'vigilo sealed integer 0'"}, {restoreComment},
         "JMENO_PRODAVAJICIHO"},
        {"another width in its comment", {setComment + quoted(narrower)}, {restoreComment}, "JMENO_PRODAVAJICIHO"},
        {"its column made text, the comment kept", {toText}, {toBytea}, "JMENO_PRODAVAJICIHO"},
        {"its column made text, the comment removed", {toText, setComment + "NULL"}, {toBytea, restoreComment},
         "JMENO_PRODAVAJICIHO"},
        {"a plain field described as enciphered",
         {std::string("COMMENT ON COLUMN ") + kPrijeti + ".\"CIS_ZAK\" IS 'vigilo sealed alpha 10'"},
         {std::string("COMMENT ON COLUMN ") + kPrijeti + ".\"CIS_ZAK\" IS NULL"}, "CIS_ZAK"},
        {"the table's comment removed", {std::string("COMMENT ON TABLE ") + kPrijeti + " IS NULL"},
         {std::string("COMMENT ON TABLE ") + kPrijeti + " IS " + quoted(protectedComment)}, columns(true).value(0)},
    };
    const QStringList before = sellers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& sql : c.change)
            run(sql);
        expectRefused("31/26", changedLayout(c.field));
        for (const std::string& sql : c.undo)
            run(sql);
        // After each undo, reading must work again exactly as before.
        EXPECT_EQ(sellers(), before);
    }
}

TEST_F(HostileAdministratorTest, ATableProtectedBeforeRowsWereBoundOpensAndIsBoundAtTheNextStart)
{
    const QStringList before = sellers();
    makeUnbound();
    // The comment now holds the old-form verifier, whose hex starts with its form byte 01.
    ASSERT_TRUE(tableComment().startsWith("vigilo protected 01")) << tableComment().toStdString();
    const QStringList unboundCells = raw.cells("Prijeti");
    EXPECT_EQ(sellers(), before);
    // The handle reports the old form whether it is closed or open.
    EXPECT_EQ(intake.protection(), Table::Protection::Unbound);
    intake.open();
    EXPECT_EQ(intake.protection(), Table::Protection::Unbound);
    intake.close();

    // The next start's protect binds the values to their rows and writes the new-form verifier
    // "02".
    protection.protect(intake);
    EXPECT_TRUE(inst.dialogs.shown.empty()) << "the binding is no news to the user";
    EXPECT_TRUE(tableComment().startsWith("vigilo protected 02")) << tableComment().toStdString();
    EXPECT_EQ(intake.protection(), Table::Protection::Protected);
    EXPECT_EQ(sellers(), before);
    const QStringList boundCells = raw.cells("Prijeti");
    // Every sealed cell must have been rewritten: none of the old-form texts of an enciphered
    // column may still be on the server.
    for (const QString& name : columns(true)) {
        const QString cell = name + "=";
        for (const QString& unbound : unboundCells) {
            if (unbound.startsWith(cell)) {
                EXPECT_FALSE(boundCells.contains(unbound)) << "left unbound: " << unbound.toStdString();
            }
        }
    }
    // Bound now: a value moved to another row fails.
    const std::string rc31 = raw.value("Prijeti", "RC_PRODAVAJICIHO", "31/26");
    run(std::string("UPDATE ") + kPrijeti + " SET \"RC_PRODAVAJICIHO\" = '" + rc31 + "' WHERE \"CIS_ZAK\" = '34/26'");
    expectRefused("34/26", failedCheck("RC_PRODAVAJICIHO"));
}

TEST_F(HostileAdministratorTest, ABoundTableRefusesValuesAndAVerifierOfTheUnboundForm)
{
    makeUnbound();
    const std::string unboundRc = raw.value("Prijeti", "RC_PRODAVAJICIHO", "31/26");
    const QString unboundComment = tableComment();
    protection.protect(intake);
    const QString boundComment = tableComment();
    ASSERT_TRUE(boundComment.startsWith("vigilo protected 02"));
    const QStringList before = sellers();

    // The old form of the same field of the same row: it would take no row along.
    run(std::string("UPDATE ") + kPrijeti + " SET \"RC_PRODAVAJICIHO\" = '" + unboundRc
        + "' WHERE \"CIS_ZAK\" = '31/26'");
    expectRefused("31/26", failedCheck("RC_PRODAVAJICIHO"));
    // The table's comment of before: its values are of the bound form, which an unbound table never holds.
    run(std::string("COMMENT ON TABLE ") + kPrijeti + " IS " + quoted(unboundComment));
    expectRefused("31/26", failedCheck(columns(true).value(0)));
    // Nor does the next start bind them again: that would take the old value as 31/26's.
    try {
        protection.protect(intake);
        ADD_FAILURE() << "the downgraded table was bound again";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith("Table is damaged: a value of field ")) << e.message().toStdString();
    }
    EXPECT_EQ(tableComment(), unboundComment) << "the table stays as it was";
}

TEST_F(HostileAdministratorTest, TheProgramsOwnRenumberingAndCopiesAreSealedAnew)
{
    const std::string before = raw.value("Prijeti", "RC_PRODAVAJICIHO", "31/26");
    // A renumbering inside an operation's transaction, as PREC-ZAK does it.
    {
        // The member handle works inside the transaction, and nothing of its work counts until
        // commit.
        store::Transaction transaction(inst.session, {{"ZURUV1", "Prijeti.DB"}});
        Table member(transaction, "ZURUV1", "Prijeti.DB");
        member.open();
        ASSERT_TRUE(member.locate("CIS_ZAK", "31/26"));
        member.edit();
        member.setText("CIS_ZAK", "V31/26");
        member.post();
        EXPECT_EQ(member.text("RC_PRODAVAJICIHO"), "655123/4567");
        transaction.commit();
    }
    EXPECT_EQ(seller("V31/26"), QString::fromUtf8("V31/26|Jaroslava|Nováková|655123/4567"));
    // The plain birth number is unchanged, but its stored form differs after the renumbering.
    EXPECT_NE(raw.value("Prijeti", "RC_PRODAVAJICIHO", "V31/26"), before);

    // A handle's own post of a new order number and of a new key.
    intake.open();
    ASSERT_TRUE(intake.locate("CIS_ZAK", "V31/26"));
    intake.edit();
    intake.setText("CIS_ZAK", "31/26");
    // The order number and the key change together in one post.
    intake.setInteger("PORADI", 77);
    intake.post();
    intake.close();
    EXPECT_EQ(seller("31/26"), QString::fromUtf8("31/26|Jaroslava|Nováková|655123/4567"));

    // Another workstation renumbers the order this handle is about to post to.
    intake.open();
    ASSERT_TRUE(intake.locate("CIS_ZAK", "34/26"));
    {
        // A second handle renumbers 34/26 to 35/26 between intake's locate and its edit. The phone
        // number intake posts afterwards must leave the row readable under its new number.
        Table other(inst.session, "ZURUV1", "Prijeti.DB");
        other.open();
        ASSERT_TRUE(other.locate("CIS_ZAK", "34/26"));
        other.edit();
        other.setText("CIS_ZAK", "35/26");
        other.post();
    }
    intake.edit();
    intake.setText("TEL_PRODAVAJICIHO", "603 111 222");
    intake.post();
    intake.close();
    EXPECT_EQ(seller("35/26"), QString::fromUtf8("35/26|Květoslav|Dvořák|700101/1234"));

    // Rows the program copies or appends, with a key drawn or given.
    intake.open();
    ASSERT_TRUE(intake.locate("CIS_ZAK", "31/26"));
    // The source row is copied field by field in the plain form the handle reads.
    const store::Row source = [&] {
        store::Row row;
        for (int i = 0; i < static_cast<int>(intake.fields().size()); ++i)
            row.push_back(intake.value(i));
        return row;
    }();
    const int key = intake.fieldIndex("PORADI");
    // 99/26 takes a drawn key, because PORADI is skipped, and 98/26 is given the key 500.
    for (const auto& [copy, givenKey] : {std::pair{"99/26", false}, std::pair{"98/26", true}}) {
        intake.append();
        for (int i = 0; i < static_cast<int>(source.size()); ++i) {
            if (i != key || givenKey)
                intake.setValue(i, source[static_cast<size_t>(i)]);
        }
        intake.setText("CIS_ZAK", copy);
        if (givenKey)
            intake.setInteger("PORADI", 500);
        intake.post();
        // After post the handle stays on the new row.
        EXPECT_EQ(intake.text("CIS_ZAK"), copy);
    }
    intake.close();
    EXPECT_EQ(seller("99/26"), QString::fromUtf8("99/26|Jaroslava|Nováková|655123/4567"));
    EXPECT_EQ(seller("98/26"), QString::fromUtf8("98/26|Jaroslava|Nováková|655123/4567"));
    EXPECT_EQ(one(std::string("SELECT \"PORADI\" FROM ") + kPrijeti + " WHERE \"CIS_ZAK\" = '98/26'"), "500");
    // The copy holds the same plaintext as its source, but is stored sealed differently.
    EXPECT_NE(raw.value("Prijeti", "RC_PRODAVAJICIHO", "99/26"), raw.value("Prijeti", "RC_PRODAVAJICIHO", "31/26"));
}
