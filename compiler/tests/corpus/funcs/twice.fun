func twice(s)
  return s & s;
endfunc
