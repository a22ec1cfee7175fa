/*
 * Checks the complete text of FormatErrorCode for codes of the four families, for numbers without
 * a name and for the last-error request. The expected strings fix the spacing, quotes and number
 * formats as well as the names.
 */
#include <gtest/gtest.h>

#include "platform/error.h"
#include "wbhelpers/error_code.h"

namespace {

TEST(FormatErrorCode, NamesEachFamily) {
  struct Case {
    // Unsigned so that HRESULT values can be written in hexadecimal; the cast at the call turns
    // 0x80004005 into the expected -2147467259.
    std::uint32_t code;
    const char* text;
  };
  for (const Case& c : {
           Case{2, "2 (0x2) 'Win32:ERROR_FILE_NOT_FOUND'"},
           Case{0, "0 (0x0) 'Win32:NO_ERROR'"},
           Case{0x80004005, "-2147467259 (0x80004005) 'OLE:E_FAIL'"},
           Case{10061, "10061 (0x274d) 'WinSock:WSAECONNREFUSED'"},
           Case{12345, "12345 (0x3039) 'Unknown Error'"},
           Case{3000, "3000 (0xbb8) 'Win32:ERROR_UNKNOWN_PRINT_MONITOR'"},  // a DAO number without its HRESULT part
           Case{0x800A0C58, "-2146825128 (0x800a0c58) 'DAO:E_DAO_TableNotOpen'"},
           Case{258, "258 (0x102) 'Unknown Error'"},   // WAIT_TIMEOUT has no ERROR in its name
           Case{5000, "5000 (0x1388) 'Unknown Error'"},  // between the two Win32 ranges
           Case{6118, "6118 (0x17e6) 'Win32:ERROR_NO_BROWSER_SERVERS_FOUND'"},
           Case{1728, "1728 (0x6c0) 'Win32:RPC_S_PROTOCOL_ERROR'"},
           Case{11004, "11004 (0x2afc) 'WinSock:WSANO_DATA'"},
           Case{0x00030200, "197120 (0x30200) 'OLE:STG_S_CONVERTED'"},
       })
    EXPECT_EQ(wb::FormatErrorCode(static_cast<int>(c.code)), c.text);
}

TEST(FormatErrorCode, MinusOneIsTheThreadsLastError) {
  // Set directly before the call, since -1 reads whatever the thread's last error is at that
  // moment.
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(wb::FormatErrorCode(-1), "5 (0x5) 'Win32:ERROR_ACCESS_DENIED'");
}

}  // namespace
