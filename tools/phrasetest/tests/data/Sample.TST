' numbers
7

42
13	G1 T1
305
42 T2 G1
