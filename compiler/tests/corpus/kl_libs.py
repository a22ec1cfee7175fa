from klmake import write_kl

write_kl("plain.kl", [
    ("other", b"func other()\r\n  return 0;\r\nendfunc\r\n"),
    ("greet2", b"func greet2(who)\r\n  return \"hello \" & who & helper();\r\nendfunc\r\n"),
    ("helper", b"func helper()\r\n  return \"!\";\r\nendfunc\r\n"),
])
secret = "\ufefffunc Secret(s)\r\n  return \"[\" & s & \"]\";\r\nendfunc\r\n"
write_kl("locked.kl", [("SECRET", secret.encode("utf-16-le"))], password="tell")
write_kl("old.KL", [("oldfn", b"func oldfn()\r\n  return \"old\";\r\nendfunc\r\n")],
         password="ab", old=True)
