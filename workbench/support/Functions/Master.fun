# Master(project): the work of each project's master program, which Run
# Project (F5) runs. It reads the trunks' assignments from the project's
# line database (<project>.mdb, which Configure Trunks edits) and starts on
# each trunk of LineAssignment the program assigned to it: the program named
# for a trunk of the type "Fixed", the number-routing program Ani or Dnis for
# a trunk of the type "ANI" or "DNIS", whose program is chosen per call by
# the caller's or the dialled number.
#
# Each trunk runs in a task of its own: the master program started again
# with the trunk and the program as its arguments takes the trunk and goes
# on as that program (chain keeps the trunk), which gets the trunk and the
# project as its arguments. A program that cannot start is logged with its
# trunk.
func Master(project)
  if (arg(1) streq "")
    MasterStartTrunks(project);
  else
    MasterRunOnTrunk(project, arg(1), arg(2));
  endif
endfunc

func MasterStartTrunks(project)
  dec
    var r : 20, trunk : 11, type : 100, assigned : 255, started : 5;
  enddec
  pymlog("Master ", project);
  started = 0;
  if (not LineTable(project, "LineAssignment")) return; endif
  while (ASAtBot() streq "F")
    trunk = ASGet("LineNumber");
    type = ASGet("LineProgramType");
    assigned = ASGet("Program");
    if (MasterStartTrunk(project, trunk, type, assigned)) started++; endif
    r = ASMvNxt();
  endwhile
  r = ASCls();
  r = ABCls();
  if (started eq 0) pymlog("Master ", project, ": no trunk runs a program"); endif
endfunc

# Starts the task of one trunk; 1 when it started.
func MasterStartTrunk(project, trunk, type, assigned)
  dec
    var runs : 255, task : 11;
  enddec
  switch (type)
    case "Fixed": runs = assigned;
    case "ANI": runs = "Ani";
    case "DNIS": runs = "Dnis";
    default:
      pymlog("Trunk ", trunk, ": unknown program type ", type);
      return 0;
  endswitch
  if (runs streq "")
    pymlog("Trunk ", trunk, ": no program assigned");
    return 0;
  endif
  task = spawn(project & "_master", trunk, runs);
  if (task eq -1)
    pymlog("Trunk ", trunk, ": ", runs, " cannot start: ", project, "_master cannot be loaded again");
    return 0;
  endif
  pymlog("Trunk ", trunk, ": ", runs, " starts in task ", task);
  return 1;
endfunc

# The task of one trunk: takes the trunk and becomes its program.
func MasterRunOnTrunk(project, trunk, runs)
  if (not TrunkUse(trunk))
    pymlog("Trunk ", trunk, ": ", runs, " cannot start: the trunk cannot be had");
    return;
  endif
  chain(runs, trunk, project);
  # Only a program that cannot be loaded comes back here.
  pymlog("Trunk ", trunk, ": ", runs, " cannot start: ", runs, ".kx is missing or cannot be read");
endfunc
