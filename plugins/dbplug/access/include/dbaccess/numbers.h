// The published numbers of the data-access object model that scripts pass and
// read back (cursor types, lock types, options, states, data types, result
// codes). They are part of the scripts' interface, so they keep their values.
#pragma once
#include <cstdint>

#include "com/hresult.h"

namespace dal {

// Gives the object model's numbers one home, so that the other sources test and return names
// instead of literals. The data types form an unscoped enum over long and the rest are long
// constants, so both go straight into the long arguments and fields of the object model. Some
// groups are plain choices and others are bits that get combined, so look at how a group is used
// before you add a value to it. The failure codes at the end are built by one helper from their
// decimal numbers.
enum DataType : long {
  adEmpty = 0, adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6, adDate = 7,
  adBSTR = 8, adIDispatch = 9, adError = 10, adBoolean = 11, adVariant = 12, adIUnknown = 13,
  adDecimal = 14, adTinyInt = 16, adUnsignedTinyInt = 17, adUnsignedSmallInt = 18, adUnsignedInt = 19,
  adBigInt = 20, adUnsignedBigInt = 21, adGUID = 72, adBinary = 128, adChar = 129, adWChar = 130,
  adNumeric = 131, adDBDate = 133, adDBTime = 134, adDBTimeStamp = 135, adVarChar = 200,
  adLongVarChar = 201, adVarWChar = 202, adLongVarWChar = 203, adVarBinary = 204, adLongVarBinary = 205
};

// Command types (options of Open and Execute).
constexpr long adCmdUnspecified = -1, adCmdText = 1, adCmdTable = 2, adCmdStoredProc = 4, adCmdUnknown = 8,
               adCmdFile = 0x100, adCmdTableDirect = 0x200, adExecuteNoRecords = 0x80;
// Two names share 0x10, so the bit means nothing by itself: it has to be read by the method that
// received the options.
constexpr long adAsyncExecute = 0x10, adAsyncFetch = 0x20, adAsyncFetchNonBlocking = 0x40, adAsyncConnect = 0x10;
constexpr long adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3;
constexpr long adLockUnspecified = -1, adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3,
               adLockBatchOptimistic = 4;
constexpr long adUseNone = 1, adUseServer = 2, adUseClient = 3;
// The open states are separate bits. A command reports just adStateExecuting or adStateClosed, see
// Command::get_State.
constexpr long adStateClosed = 0, adStateOpen = 1, adStateConnecting = 2, adStateExecuting = 4, adStateFetching = 8;
// Negative, so that a caller can tell them from a real row position by the sign.
constexpr long adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3;
constexpr long adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4;
constexpr long adAffectCurrent = 1, adAffectGroup = 2, adAffectAll = 3, adAffectAllChapters = 4;
constexpr long adResyncUnderlyingValues = 1, adResyncAllValues = 2;
constexpr long adSearchForward = 1, adSearchBackward = -1;
constexpr long adBookmarkCurrent = 0, adBookmarkFirst = 1, adBookmarkLast = 2;
constexpr long adFilterNone = 0, adFilterPendingRecords = 1, adFilterAffectedRecords = 2,
               adFilterFetchedRecords = 3, adFilterConflictingRecords = 5;
// The values must stay contiguous from 0 to 4: the direction checks in Parameter and Command
// compare against the first and the last name only.
constexpr long adParamUnknown = 0, adParamInput = 1, adParamOutput = 2, adParamInputOutput = 3,
               adParamReturnValue = 4;
constexpr long adPersistADTG = 0, adPersistXML = 1;
constexpr long adSchemaTables = 20;
constexpr long adModeUnknown = 0, adModeRead = 1, adModeWrite = 2, adModeReadWrite = 3;
constexpr long adXactUnspecified = -1, adXactReadUncommitted = 0x100, adXactReadCommitted = 0x1000,
               adXactRepeatableRead = 0x10000, adXactSerializable = 0x100000;
constexpr long adRecOK = 0, adRecNew = 0x1, adRecModified = 0x2, adRecDeleted = 0x4, adRecUnmodified = 0x8;
constexpr long adFldUpdatable = 0x4, adFldIsNullable = 0x20, adFldMayBeNull = 0x40, adFldLong = 0x80,
               adFldKeyColumn = 0x8000;
// Bits of one mask. PropertyBag::Set stores 0x200 for a read-only entry and 0x200 | 0x400 = 0x600
// for a writable one.
constexpr long adPropRead = 0x200, adPropWrite = 0x400;
// Cursor options of Supports.
constexpr long adHoldRecords = 0x100, adMovePrevious = 0x200, adAddNew = 0x1000400, adDelete = 0x1000800,
               adUpdate = 0x1008000, adBookmark = 0x2000, adApproxPosition = 0x4000, adUpdateBatch = 0x10000,
               adResync = 0x20000, adNotify = 0x40000, adFind = 0x80000;

// Failure codes: 0x800A0000 plus the number.
constexpr HRESULT AdoError(long n) { return MakeHResult(0x800A0000u + static_cast<std::uint32_t>(n)); }
// Example: 3021 is 0xBCD, so adErrNoCurrentRecord is 0x800A0BCD; 3265 is 0xCC1, so
// adErrItemNotFound is 0x800A0CC1.
constexpr HRESULT adErrInvalidArgument = AdoError(3001), adErrNoCurrentRecord = AdoError(3021),
                  adErrIllegalOperation = AdoError(3219), adErrInTransaction = AdoError(3246),
                  adErrFeatureNotAvailable = AdoError(3251), adErrItemNotFound = AdoError(3265),
                  adErrObjectNotSet = AdoError(3420), adErrDataConversion = AdoError(3421),
                  adErrObjectClosed = AdoError(3704), adErrObjectOpen = AdoError(3705),
                  adErrProviderNotFound = AdoError(3706), adErrBoundToCommand = AdoError(3707),
                  adErrInvalidParamInfo = AdoError(3708), adErrInvalidConnection = AdoError(3709),
                  adErrOperationCancelled = AdoError(3712);

}  // namespace dal
