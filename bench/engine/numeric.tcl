proc main {} {
  set s 0
  for {set i 0} {$i < 10000000} {incr i} {
    set s [expr {$s + $i * 2}]
  }
  # The sum wrapped once to the engine's signed 32 bits.
  set s [expr {$s & 0xFFFFFFFF}]
  if {$s >= 0x80000000} { set s [expr {$s - 0x100000000}] }
  puts "result $s"
}
main
