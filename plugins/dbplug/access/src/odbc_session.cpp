// Any database a driver serves, through the ODBC driver manager: the
// connection string goes to the driver without our Provider key, values
// travel as UTF-8 text in both directions.
#include "odbc_client.h"
#include "platform/dynlib.h"
#include "platform/text.h"
#include "session.h"

namespace dal {

namespace {

// E_FAIL is the general code; a cancelled statement (HY008) and a wrong parameter count (07002)
// get their own. The state and message are passed on in each case.
void Convert(const odbc::Diag& d, Failure& f) {
  f = {E_FAIL, plat::Utf8ToU16(d.text), plat::Utf8ToU16(d.state), d.native, u"ODBC"};
  if (d.state == "HY008") f.hr = adErrOperationCancelled;
  if (d.state == "07002") f.hr = adErrInvalidParamInfo;
}

// Fetch gives each row as many values as there are columns, which is what lets the value index
// also pick the column type. A result without columns carries just its affected count.
ResultSet Convert(odbc::Result&& r) {
  ResultSet rs;
  rs.affected = r.affected;
  for (const odbc::Col& c : r.cols) {
    Column col;
    col.name = plat::Utf8ToU16(c.name);
    col.type = c.type;
    col.definedSize = c.size;
    col.scale = static_cast<BYTE>(c.digits);
    col.nullable = c.nullable;
    col.baseTable = plat::Utf8ToU16(c.baseTable);
    col.baseColumn = plat::Utf8ToU16(c.baseColumn);
    rs.columns.push_back(std::move(col));
  }
  for (auto& values : r.rows) {
    std::vector<com::Variant> row(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!values[i]) {
        row[i].vt = VT_NULL;
        continue;
      }
      // The driver delivered text; the column's type decides which kind of value it becomes, so
      // the columns have to be converted before the rows.
      row[i] = ValueOfText(plat::Utf8ToU16(*values[i]), rs.columns[i].type);
    }
    rs.rows.push_back(std::move(row));
  }
  return rs;
}

class OdbcSession : public Session {
 public:
  // The client must not be null, since the methods use it without a test; OpenOdbc checks it
  // first.
  explicit OdbcSession(std::unique_ptr<odbc::Client> c) : c_(std::move(c)) {
    kind = Provider::Odbc;
    providerName = u"MSDASQL";
  }

  bool Run(const std::u16string& sql, const std::vector<com::Variant>& params, std::vector<ResultSet>& out,
           Failure& f) override {
    std::vector<odbc::Text> values;
    for (const com::Variant& p : params) {
      std::u16string t;
      // TextOfValue returning false stands for NULL, which travels as an empty optional.
      if (TextOfValue(p, t)) values.emplace_back(plat::U16ToUtf8(t));
      else values.emplace_back(std::nullopt);
    }
    std::vector<odbc::Result> results;
    odbc::Diag d;
    if (!c_->Run(plat::U16ToUtf8(sql), values, timeout_, results, d)) {
      Convert(d, f);
      return false;
    }
    // Reached only after the whole run succeeded, so a failure leaves out as the caller passed it.
    for (odbc::Result& r : results) out.push_back(Convert(std::move(r)));
    return true;
  }

  bool Begin(long isolation, Failure& f) override { return Check(c_->Begin(isolation, d_), f); }
  bool Commit(Failure& f) override { return Check(c_->End(true, d_), f); }
  bool Rollback(Failure& f) override { return Check(c_->End(false, d_), f); }

  bool Tables(ResultSet& out, Failure& f) override {
    odbc::Result r;
    if (!Check(c_->Tables(r, d_), f)) return false;
    ResultSet all = Convert(std::move(r));
    // The four standard columns, tables and views only.
    ResultSet t;
    // Columns are taken by position, and these names replace whatever the driver calls them.
    for (const char16_t* n : {u"TABLE_CATALOG", u"TABLE_SCHEMA", u"TABLE_NAME", u"TABLE_TYPE"}) {
      Column c;
      c.name = n;
      t.columns.push_back(c);
    }
    for (auto& row : all.rows) {
      // A NULL type is not a VT_BSTR, so such a row is dropped before its string is read.
      if (row.size() < 4 || row[3].vt != VT_BSTR) continue;
      std::u16string_view type = com::BstrView(row[3].bstrVal);
      if (type != u"TABLE" && type != u"VIEW") continue;
      t.rows.push_back({row[0], row[1], row[2], row[3]});
    }
    out = std::move(t);
    return true;
  }

  // Returns true on each path and leaves the Failure untouched; an empty list means that no key is
  // known.
  bool KeyColumns(const std::u16string& table, std::vector<std::u16string>& out, Failure&) override {
    odbc::Result r;
    // A driver without key information leaves the write-back to all columns.
    if (!c_->PrimaryKeys(plat::U16ToUtf8(table), r, d_)) return true;
    // SQLPrimaryKeys puts the column name in its fourth column, hence index 3.
    for (auto& row : r.rows)
      if (row.size() > 3 && row[3]) out.push_back(plat::Utf8ToU16(*row[3]));
    return true;
  }

  bool CountParameters(const std::u16string& sql, int& n, Failure& f) override {
    return Check(c_->CountParams(plat::U16ToUtf8(sql), n, d_), f);
  }

  // Reaches a statement started by Run; catalog queries and parameter counting do not publish
  // their handle.
  void Interrupt() override { c_->Cancel(); }
  std::u16string ProductName() override { return plat::Utf8ToU16(c_->DbmsName()); }
  std::u16string ProductVersion() override { return plat::Utf8ToU16(c_->DbmsVersion()); }
  std::u16string Database() override { return plat::Utf8ToU16(c_->DatabaseName()); }
  // Takes effect with the next Run. Zero or less sets no limit, leaving the driver's default.
  void SetTimeout(long seconds) override { timeout_ = seconds; }
  // Each part in the driver's quote character, folded first as the
  // database folds unquoted names, so that quoting keeps their meaning.
  std::u16string CallSyntax(const std::vector<std::u16string>& name, int n, bool& supported) override {
    supported = true;
    const std::u16string quote = plat::Utf8ToU16(c_->IdentifierQuote());
    const odbc::NameCase folding = c_->IdentifierCase();
    // With upper-case folding and a double quote as quote character, the parts dbo and getItem
    // with n = 2 give {call "DBO"."GETITEM"(?, ?)}. With n = 0 the parentheses stay empty.
    std::u16string s = u"{call ";
    for (std::size_t i = 0; i < name.size(); ++i) {
      std::u16string part = folding == odbc::NameCase::Upper   ? plat::U16Upper(name[i])
                            : folding == odbc::NameCase::Lower ? plat::U16Lower(name[i])
                                                               : name[i];
      s += (i ? u"." : u"") + quote + part + quote;
    }
    s += u"(";
    for (int i = 0; i < n; ++i) s += i ? u", ?" : u"?";
    return s + u")}";
  }

 private:
  // The client call is an argument of Check, so it has finished and filled d_ before this body
  // reads it. That holds only while the call and Check share the same d_.
  bool Check(bool ok, Failure& f) {
    if (!ok) Convert(d_, f);
    return ok;
  }

  std::unique_ptr<odbc::Client> c_;
  // Diagnostics of the latest call made with it; Run uses a local one instead.
  odbc::Diag d_;
  long timeout_ = 0;
};

// Inside braces a closing brace must be doubled or it would end the value: a}b becomes {a}}b}.
// Opening braces need no doubling.
std::u16string Braced(const std::u16string& v) {
  std::u16string b = u"{";
  for (char16_t c : v) {
    b += c;
    if (c == u'}') b += c;
  }
  return b + u"}";
}

}  // namespace

std::unique_ptr<Session> OpenOdbc(const ConnectionString& cs, const OpenRequest& r, Failure& f) {
  // The driver gets the string without our own key; user and password given
  // apart are added in braces.
  std::u16string text;
  // Provider is matched without regard to case. The separator is written before a pair and only if
  // text already has content, so dropping the first pair leaves no leading semicolon.
  for (const auto& [key, value] : cs.pairs) {
    if (plat::U16ICompare(key, u"Provider") == 0) continue;
    if (!text.empty()) text += u';';
    text += key + u"=" + (value.find_first_of(u";{}") != std::u16string::npos ? Braced(value) : value);
  }
  // User and password are braced unconditionally, so a semicolon in them cannot start a new key.
  // With no other pairs, user sa gives UID={sa}.
  if (!r.user.empty()) text += (text.empty() ? u"UID=" : u";UID=") + Braced(r.user);
  if (!r.password.empty()) text += (text.empty() ? u"PWD=" : u";PWD=") + Braced(r.password);
  odbc::Diag d;
  std::unique_ptr<odbc::Client> c = odbc::Client::Connect(plat::U16ToUtf8(text), r.timeoutSeconds, d);
  if (!c) {
    Convert(d, f);
    return nullptr;
  }
  // A driver stays loaded for the life of the process once used: the driver
  // manager would otherwise unload and reload it with every connection.
  std::string driver = c->DriverFile();
  // The driver's name can be asked for once the connection is open. An empty name skips the load,
  // and the load's result is not checked, so a failure there does not stop the session from
  // opening.
  if (!driver.empty()) LoadLibrary(driver.c_str());
  return std::make_unique<OdbcSession>(std::move(c));
}

}  // namespace dal
