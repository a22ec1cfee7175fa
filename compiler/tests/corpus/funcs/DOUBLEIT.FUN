# found under its 8.3 name
func doubleit2x(s)
  return s & s;
endfunc
