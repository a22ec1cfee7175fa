# RouteCalls(kind): the work of the number-routing programs, Ani (kind
# "ANI") and Dnis ("DNIS"), which the project's master program starts on a
# trunk with the trunk and the project as arguments. For each call on the
# trunk it picks the program that the project's line database assigns to the
# call's calling (ANI) or dialled (DNIS) number in VariableLineAssignment,
# else the kind's default program (DefaultANIProgram, DefaultDNISProgram),
# and hands it the ringing call: the master program, started with the trunk
# and that program, takes the trunk and goes on as it. When that program has
# ended the trunk waits for the next call. A call whose program is
# "CallNotAnswered", or cannot start, is refused.
func RouteCalls(kind)
  dec
    var trunk : 11, project : 255, number : 64, target : 255, state : 40, r : 20;
  enddec
  trunk = arg(1);
  project = arg(2);
  if (trunk streq "" or project streq "")
    pymlog(kind, " routing needs its trunk and project: the project's master program starts it");
    return;
  endif
  while (TrunkWaitCall())
    if (kind streq "ANI") number = TrunkGetANI(); else number = TrunkGetDNIS(); endif
    target = RouteProgram(project, kind, number);
    if (target streq "" or target streq "CallNotAnswered")
      pymlog("Trunk ", trunk, ": ", kind, " ", number, " is not answered");
      r = TrunkRejectCall();
    else
      pymlog("Trunk ", trunk, ": ", kind, " ", number, " goes to ", target);
      # The program takes the trunk, and the media device the call needs.
      r = OrvelUnUseAll();
      r = exec(project & "_master", trunk, target);
      if (not TrunkUse(trunk))
        pymlog("Trunk ", trunk, ": ", kind, " routing cannot take the trunk back");
        return;
      endif
      # A program that did not start left the call ringing; one that ended
      # without hanging up left it connected.
      state = TrunkGetState();
      if (state streq "InboundRinging") r = TrunkRejectCall(); endif
      if (state strneq "InboundRinging" and state strneq "Idle") r = TrunkDisconnect(); endif
    endif
  endwhile
  pymlog("Trunk ", trunk, ": ", kind, " routing ends: the trunk takes no call");
endfunc

# The program for a number: its row of the kind in VariableLineAssignment,
# else the kind's default program; empty when the database cannot tell.
# Numbers are compared as linecfg stores them: only 0-9, a-d, # and *.
func RouteProgram(project, kind, number)
  dec
    var digits : 64, found : 255, r : 20;
  enddec
  # A function's variables keep their values between its calls.
  found = "";
  digits = RouteDigits(number);
  if (not LineTable(project, "VariableLineAssignment")) return ""; endif
  while (found streq "" and ASAtBot() streq "F")
    if (ASGet("NumberType") streq kind and ASGet("TelephoneNumber") streq digits) found = ASGet("Program"); endif
    r = ASMvNxt();
  endwhile
  r = ASCls();
  r = ABCls();
  if (found strneq "") return found; endif
  if (not LineTable(project, "Default" & kind & "Program")) return ""; endif
  if (ASAtBot() streq "F") found = ASGet("Program"); endif
  r = ASCls();
  r = ABCls();
  return found;
endfunc

func RouteDigits(number)
  dec
    var lower : 64, digits : 64, c : 1, i : 5;
  enddec
  lower = strlwr(number);
  digits = "";
  for (i = 1; i <= length(lower); i++)
    c = substr(lower, i, 1);
    if (strpos("0123456789abcd#*", c) > 0) digits = digits & c; endif
  endfor
  return digits;
endfunc
