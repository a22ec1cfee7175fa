// The ODBC driver manager behind plain types: its headers define Windows
// type names of their own, so they stay inside odbc_client.cpp.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dal::odbc {

struct Diag {
  std::string state = "HY000", text;
  long native = 0;
};

struct Col {
  std::string name, baseTable, baseColumn;
  long type = 0;   // the data-access layer's column type
  long size = 0;
  int digits = 0;
  bool nullable = true;
};

using Text = std::optional<std::string>;   // UTF-8, nullopt for NULL

struct Result {
  std::vector<Col> cols;
  std::vector<std::vector<Text>> rows;
  long affected = -1;
};

enum class NameCase { Upper, Lower, AsGiven };

class Client {
 public:
  // text: the driver's connection string (UTF-8).
  static std::unique_ptr<Client> Connect(const std::string& text, long loginTimeout, Diag& d);
  ~Client();
  bool Run(const std::string& sql, const std::vector<Text>& params, long timeout, std::vector<Result>& out, Diag& d);
  bool Tables(Result& out, Diag& d);
  bool PrimaryKeys(const std::string& table, Result& out, Diag& d);
  bool CountParams(const std::string& sql, int& n, Diag& d);
  // Starts (manual commit, with an isolation of the layer's numbers, 0 for
  // the driver's) or ends a transaction.
  bool Begin(long isolation, Diag& d);
  bool End(bool commit, Diag& d);
  void Cancel();
  std::string DbmsName();
  std::string DbmsVersion();
  std::string DatabaseName();
  std::string DriverFile();
  // The character that quotes names (empty when the driver has none) and
  // how the database stores names given unquoted.
  std::string IdentifierQuote();
  NameCase IdentifierCase();

 private:
  Client() = default;
  struct Handles;
  std::unique_ptr<Handles> h_;
};

}  // namespace dal::odbc
