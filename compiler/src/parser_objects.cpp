// ActiveX declarations and member uses: every member is resolved against the
// type information now, so the instruction carries DISPID, types and counts.
#include "parser.h"

#include "text_util.h"

#include <com/variant.h>

#include <cstdio>

namespace qelc {

using kx::Op;

namespace {
// checkObjectArgs tests this limit before the member's own counts, so 17 arguments are refused
// even where the type information declares 20.
constexpr int kMaxObjectArgs = 16;
// Target word of a read whose result goes to no object variable.
constexpr unsigned kNoTarget = 0xFFFF;
}  // namespace

// Each message of a declaration is told at the name it declares, though the
// declaration is acted on once its ';' is read.
void Parser::objectDeclaration() {
  // Three forms end here: `a : "Prog.Id";`, `a : Lib.Class;` and `a : Class;`. The token after the
  // ':' picks the first, a '.' after the first name picks the second.
  advance();
  if (kind() != Tok::Identifier && kind() != Tok::ObjectIdentifier) syntaxError();
  // Taken before advance, while the declared name is still the current token; every about() below
  // reports at it.
  Diagnostics::Place at = place();
  std::string object = tok_.name;
  advance();
  expect(':');
  if (kind() == Tok::String) {
    std::string progId = toUtf8(tok_.text);
    advance();
    expect(';');
    if (ctx_.verbose >= 4) std::printf("DeclareObjectByProgId(%s, %s)\n", object.c_str(), progId.c_str());
    about(at, [&] { ctx_.objects.declareByProgId(object, progId); });
    return;
  }
  if (kind() != Tok::Identifier && kind() != Tok::ObjectIdentifier) syntaxError();
  std::string first = tok_.name;
  advance();
  if (accept(charTok('.'))) {
    std::string second = memberName();
    expect(';');
    if (ctx_.verbose >= 4)
      std::printf("DeclareObjectByTypelibAndCoClass(%s, %s.%s)\n", object.c_str(), first.c_str(),
                  second.c_str());
    about(at, [&] { ctx_.objects.declareByTypelibAndCoClass(object, first, second); });
    return;
  }
  expect(';');
  if (ctx_.verbose >= 4) std::printf("DeclareObjectByCoClass(%s, %s)\n", object.c_str(), first.c_str());
  // An object may not take the name of a variable or constant: member uses
  // and assignments would read either.
  if (sym_.declaresValue(object)) {
    about(at, [&] { diag_.error(format("%s already declared", object.c_str())); });
    return;
  }
  about(at, [&] { ctx_.objects.declareByCoClass(object, first); });
}

// Reads `object.event` and leaves the joined name as the current token, so that functionDefinition
// can parse an event handler like a function with a plain name. Returns the number of parameters
// the event declares, or -1 when addEventHandler yields no member, which keeps that case apart
// from an event with 0 parameters.
int Parser::eventHandlerHead(std::string& name) {
  std::string object = tok_.name;
  advance();
  expect('.');
  std::string event = memberName();
  name = object + "." + event;
  // The name token is consumed by functionDefinition: stand on a copy of it.
  tok_.kind = Tok::Identifier;
  // Nothing may look at the next token between memberName and this point: tok_ is overwritten
  // here, and a token already read into it would be lost.
  tok_.name = name;
  have_ = true;
  // The current code offset goes in as the handler's position, so no code of the handler may be
  // emitted before this call.
  const com::TypeMember* m = ctx_.objects.addEventHandler(object, event, code_.offset());
  return m ? m->DeclaredCount() : -1;
}

std::string Parser::memberName() {
  // A member may be spelt like one of our keywords or objects.
  if (kind() == Tok::Identifier || kind() == Tok::ObjectIdentifier) {
    std::string name = tok_.name;
    advance();
    return name;
  }
  return expectIdentifier();
}

// Parses an optional argument list and returns how many arguments it held. expr() runs once for
// each, left to right, before the caller emits the member instruction. `o.m` and `o.m()` both give
// 0, `o.m(x, y)` gives 2.
int Parser::objectArguments() {
  int count = 0;
  if (!accept(charTok('('))) return 0;
  if (kind() != charTok(')')) {
    do {
      expr();
      ++count;
    } while (accept(charTok(',')));
  }
  expect(')');
  return count;
}

// Handles `a = b;`, `a = b.m(...);` and `a.m(...)` with or without `= value`. The member forms end
// in Op::Pop because a statement has no use for the value; the plain object assignment emits
// AssObj alone.
void Parser::objectStatement() {
  std::string object = tok_.name;
  Diagnostics::Place at = place();
  advance();
  if (accept(charTok('='))) {
    if (ctx_.verbose >= 4) std::printf("AssignObjectToObject(%s,%s)\n", object.c_str(), tok_.name.c_str());
    if (kind() != Tok::ObjectIdentifier) {
      // The message names the right-hand side if that is an ordinary identifier, else the left
      // object. The rest of the statement is then skipped up to its ';' so that parsing resumes at
      // the next one; testing Eof keeps the loop from running on when no ';' follows.
      diag_.error(format("Object '%s' not declared",
                         kind() == Tok::Identifier ? tok_.name.c_str() : object.c_str()));
      while (kind() != charTok(';') && kind() != Tok::Eof) advance();
      expect(';');
      return;
    }
    std::string source = tok_.name;
    advance();
    DeclaredObject* to = ctx_.objects.find(object);
    if (accept(charTok('.'))) {
      Diagnostics::Place memberAt = place();
      std::string member = memberName();
      int given = objectArguments();
      expect(';');
      // The target goes along so that objectRead can compare the interface of the result with that
      // of the target and put the target's number into the instruction.
      about(memberAt, [&] { objectRead(source, member, given, to); });
      code_.op(Op::Pop);
      return;
    }
    expect(';');
    DeclaredObject* from = ctx_.objects.find(source);
    // Two objects are assignable only when both have a dispatch interface and the iids are equal;
    // equal member lists would not do. On a mismatch no code is emitted.
    if (!(to->dispatch && from->dispatch && to->dispatch->iid == from->dispatch->iid)) {
      about(at, [&] {
        diag_.error(format("Objects '%s', '%s' different types, cannot assign", object.c_str(), source.c_str()));
      });
      return;
    }
    // Operand order is destination, then source.
    code_.op(Op::AssObj);
    code_.u16(static_cast<unsigned>(to->number));
    code_.u16(static_cast<unsigned>(from->number));
    return;
  }
  expect('.');
  // From here on messages point at the member, no longer at the object.
  at = place();
  std::string member = memberName();
  int given = objectArguments();
  // The right-hand side is compiled before objectWrite emits PropPut, so the code runs index
  // arguments, value, put.
  if (accept(charTok('='))) {
    expr();
    about(at, [&] { objectWrite(object, member, given); });
  } else {
    about(at, [&] { objectRead(object, member, given, nullptr); });
  }
  expect(';');
  code_.op(Op::Pop);
}

// Compiles an object member used inside an expression, either read or assigned. The result is the
// place of the '=' for an assignment without index arguments and an empty Assignment in the other
// cases, so `o.p = 1` returns a place while `o.p(2) = 1` and `o.p` do not.
Parser::Assignment Parser::objectExpr() {
  std::string object = tok_.name;
  Diagnostics::Place at = place();
  advance();
  if (!accept(charTok('.'))) {
    about(at, [&] { diag_.error(format("Illegal use of object '%s' in an expression", object.c_str())); });
    // An expression has to leave a value, so a text is pushed in place of the object after the
    // error.
    pushText(u"");
    return {};
  }
  at = place();
  std::string member = memberName();
  int given = objectArguments();
  // Read before accept consumes the token, so that it is the place of the '=' itself.
  Diagnostics::Place assignAt = place();
  if (accept(charTok('='))) {
    expr();
    about(at, [&] { objectWrite(object, member, given); });
    // A write of a property with index arguments is no plain assignment.
    if (given == 0) return assignAt;
    return {};
  }
  about(at, [&] { objectRead(object, member, given, nullptr); });
  return {};
}

// Checks the argument count against the compiler's limit, then against the member's range. With 1
// required and 3 declared, 1 to 3 pass, while 0 and 4 are reported as "requires 1 to 3 arguments".
// `what` is printed and also compared with "Method" to pick a message, so callers must spell it
// exactly so.
bool Parser::checkObjectArgs(const char* what, const com::TypeMember& m, int given) {
  if (given > kMaxObjectArgs) {
    diag_.error(std::string(what) == "Method"
                    ? format("Too many arguments (%d) to method '%s', QELConpiler max is %d", given,
                             m.name.c_str(), kMaxObjectArgs)
                    : format("Too many arguments (%d) to property '%s', QEL Compiler max is %d",
                             given, m.name.c_str(), kMaxObjectArgs));
    return false;
  }
  int required = m.RequiredCount(), declared = m.DeclaredCount();
  if (given >= required && given <= declared) return true;
  if (required == declared)
    diag_.error(format("%s '%s' requires %d argument(s)", what, m.name.c_str(), required));
  else
    diag_.error(format("%s '%s' requires %d to %d arguments", what, m.name.c_str(), required,
                       declared));
  return false;
}

// Resolves a member for reading and emits PropGet or Method. The arguments have been compiled by
// now; each failed check reports and returns before any part of the instruction is written. A
// non-null target means the result is assigned to that object.
void Parser::objectRead(const std::string& object, const std::string& member, int given,
                        const DeclaredObject* target) {
  if (ctx_.verbose >= 4) {
    std::printf("PutCodeForObjectIdRValue(%s.%s)\n", object.c_str(), member.c_str());
    std::printf("Object=%s member=%s\n", object.c_str(), member.c_str());
  }
  const DeclaredObject* o = ctx_.objects.find(object);
  if (!o) {
    diag_.error(format("Object '%s' has not been declared", object.c_str()));
    return;
  }
  const com::TypeMember* m = nullptr;
  bool method = false;
  if (o->dispatch) {
    // A readable property is preferred; a method is looked up only when there is none of that
    // name.
    m = o->dispatch->Find(member, com::MemberKind::PropGet);
    if (!m && (m = o->dispatch->Find(member, com::MemberKind::Method))) method = true;
  }
  if (!m) {
    diag_.error(format("'%s' is not a property or method of object '%s'", member.c_str(),
                       object.c_str()));
    return;
  }
  if (target && !(target->dispatch && m->resultIid == target->dispatch->iid)) {
    diag_.error(format("'%s', '%s' different types, cannot assign", target->name.c_str(),
                       (object + "." + member).c_str()));
    return;
  }
  if (!checkObjectArgs(method ? "Method" : "Property", *m, given)) return;
  objectInstruction(method ? Op::Method : Op::PropGet, *o, *m, given,
                    target ? target->number : static_cast<int>(kNoTarget));
}

// Like objectRead, but only a PropPut member will do, so a property that can only be read gets the
// "read-only" message. `given` counts the index arguments without the assigned value: it is 1 for
// `o.p(5) = x`.
void Parser::objectWrite(const std::string& object, const std::string& member, int given) {
  if (ctx_.verbose >= 4) {
    std::printf("PutCodeForObjectIdLValue(%s.%s)\n", object.c_str(), member.c_str());
    std::printf("Object=%s member=%s\n", object.c_str(), member.c_str());
  }
  const DeclaredObject* o = ctx_.objects.find(object);
  if (!o) {
    diag_.error(format("Object '%s' has not been declared", object.c_str()));
    return;
  }
  const com::TypeMember* m =
      o->dispatch ? o->dispatch->Find(member, com::MemberKind::PropPut) : nullptr;
  if (!m) {
    diag_.error(format("'%s' is not a property of object '%s' or is read-only", member.c_str(),
                       object.c_str()));
    return;
  }
  if (!checkObjectArgs("Property", *m, given)) return;
  objectInstruction(Op::PropPut, *o, *m, given, static_cast<int>(kNoTarget));
}

// Writes the opcode and then 16-bit words: object number, DISPID low and high, result type, given,
// required and declared counts, target (not for PropPut), and one type per given argument. All
// range checks come before the first write, so a refused instruction leaves no partial code
// behind.
void Parser::objectInstruction(Op op, const DeclaredObject& o, const com::TypeMember& m, int given,
                               int target) {
  const char* name = op == Op::PropPut ? "I_PROPPUT" : op == Op::PropGet ? "I_PROPGET" : "I_METHOD";
  if (o.number > 0x7FFF || m.vt > 0x7FFF) {
    diag_.error(format("%s overflow index=%d,%d vt=%d,%d\n", name, o.number, o.number & 0x7FFF,
                       static_cast<int>(m.vt), m.vt & 0x7FFF));
    return;
  }
  std::vector<unsigned> types;
  for (int k = 0; k < given; ++k) {
    // The VT_VARIANT default keeps params from being indexed past its declared entries; after
    // checkObjectArgs, given is no larger than that count.
    unsigned vt = VT_VARIANT;
    if (k < m.DeclaredCount()) vt = m.params[static_cast<std::size_t>(k)].vt;
    if (vt > 0x7FFF) {
      diag_.error(format("vt overflow %u", vt));
      return;
    }
    types.push_back(vt);
  }
  // Made unsigned so that a negative DISPID splits cleanly: -4 is 0xFFFFFFFC and goes out as
  // 0xFFFC, then 0xFFFF.
  auto id = static_cast<std::uint32_t>(m.id);
  code_.op(op);
  code_.u16(static_cast<unsigned>(o.number));
  code_.u16(id & 0xFFFF);
  code_.u16(id >> 16);
  code_.u16(m.vt);
  code_.u16(static_cast<unsigned>(given));
  code_.u16(static_cast<unsigned>(m.RequiredCount()));
  code_.u16(static_cast<unsigned>(m.DeclaredCount()));
  // PropPut has no target word, so whatever reads the code must know the opcode to find where the
  // argument types start.
  if (op != Op::PropPut) code_.u16(static_cast<unsigned>(target));
  for (unsigned vt : types) code_.u16(vt);
}

}  // namespace qelc
