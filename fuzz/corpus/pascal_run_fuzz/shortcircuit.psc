// With short-circuit evaluation the right operand of and / or is skipped
// when the left one decides.
x := False and Fail('and evaluated its right side');
ShowMessage(x);
x := True or Fail('or evaluated its right side');
ShowMessage(x);
x := True and False;
ShowMessage(x);
x := False or 0;
ShowMessage(x);
