import os
import shutil

shutil.copy(os.environ["QEL_SAMPLE_TINFO"], "counter.tinfo")
