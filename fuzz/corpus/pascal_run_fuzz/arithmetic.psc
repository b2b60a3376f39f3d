// Operator precedence, associativity and the kinds of the results.
// A script of statements only: no begin and end around them.
ShowMessage(1 + 2 * 3);
ShowMessage(1 - 2 - 3);
ShowMessage(10 - 2 * 3 - 1);
ShowMessage((1 + 2) * 3);
ShowMessage(2 ^ 10);
ShowMessage(-2 ^ 2);
ShowMessage(7 div 2);
ShowMessage(-7 mod 2);
ShowMessage(7 / 2);
ShowMessage($FF and 15);
ShowMessage(1 shl 4 + 1);
ShowMessage(256 shr 4);
zero := 0;
one := 1;
ShowMessage(not zero);
ShowMessage(not True);
ShowMessage(not one = 2);
ShowMessage(not (one = 2));
ShowMessage(True and True);
ShowMessage(True xor True);
ShowMessage(1 < 2);
ShowMessage(2 + 3 = 5);
ShowMessage('ab' + 'c');
ShowMessage(2147483647);
ShowMessage(-2147483648);
ShowMessage(1.5e3);
