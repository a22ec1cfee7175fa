proc main {} {
  set s 0
  for {set j 0} {$j < 10000} {incr j} {
    for {set i 1} {$i <= 1000} {incr i} {
      set a($i) [expr {$i + $j}]
    }
    for {set i 1} {$i <= 1000} {incr i} {
      set s [expr {$s + $a($i)}]
      set a($i) [expr {$a($i) * 2}]
    }
  }
  # The sum wrapped once to the engine's signed 32 bits.
  set s [expr {$s & 0xFFFFFFFF}]
  if {$s >= 0x80000000} { set s [expr {$s - 0x100000000}] }
  puts "result $s $a(1) $a(1000)"
}
main
