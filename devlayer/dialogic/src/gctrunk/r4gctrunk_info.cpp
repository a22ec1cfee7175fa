// CR4GcTrunk: the information that events carry and the trunk keeps for the
// application: end-of-call billing and the data of extension events.
#include "gcinternal.h"
#include "r4gctrunk.h"

void CR4GcTrunk::StoreEndOfCallInfo() {
  if (m_storeBilling && m_crn != 0 && gc_GetBilling(m_crn, m_billing) != 0) {
    GCERR(), ApiErr(81);
    return;
  }
  if (m_storeEndOfCall && !m_endOfCallStored) m_endOfCallStored = true;
}

bool CR4GcTrunk::OnExtension(const METAEVENT& meta) {
  auto* ext = static_cast<const EXTENSIONEVTBLK*>(meta.extevtdatap);
  if (!ext) return GCERR(), Err(131, "Got extension event but no extension data");
  const bool saved = m_ext.SaveInfoBlock(1, ext->ext_id, &ext->parmblk, 0);
  if (GetSubState() == DEVSUBSTATE_R4GcExtensionInProgress &&
      (meta.evttype == GCEV_EXTENSIONCMPLT || ext->ext_id == m_extId)) {
    m_extId = 0;
    SetSubState(DEVSUBSTATE_None);
    return OperationComplete(saved);
  }
  return true;
}
