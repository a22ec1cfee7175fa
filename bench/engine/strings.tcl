proc main {} {
  set s ""
  for {set i 0} {$i < 1000000} {incr i} {
    if {$i % 1000 == 0} { set s "" }
    set s "${s}x"
  }
  puts "result [string length $s]"
}
main
