import os
import shutil

import sample_registry

shutil.copy(os.environ["QEL_SAMPLE_TINFO"], "counter.tinfo")
sample_registry.write()
