proc main {} {
  set s ""
  for {set i 0} {$i < 1000000} {incr i} {
    set s "${s}x"
    if {$i % 1000 == 999} { set s "" }
  }
}
main
