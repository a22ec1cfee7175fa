# found under its 8.3 name
func double(s)
  return s & s;
endfunc
