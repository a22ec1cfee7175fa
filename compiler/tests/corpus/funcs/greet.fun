func greet(who)
  return "hi " & twice(who);
endfunc
