// 32-bit bit builtins (their forms: engine/numeric_forms.h). They only
// compute on numbers (NumericForm).
#include "bi_args.h"
#include "bi_modules.h"
#include "engine/numeric_forms.h"

void register_bit_builtins() {
#define QEL_NUMERIC_ROW(name) numeric_builtin<numeric_forms::name>(Builtin::name),
  bi_register({QEL_OWN_NUMERIC_FORMS(QEL_NUMERIC_ROW)});
#undef QEL_NUMERIC_ROW
}
