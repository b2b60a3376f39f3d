// with binds unqualified members to its object before default instances.
w := TPasWidget.Make('first');
with TPasWidget(w) do
begin
  Caption := Caption + '!';
  Grow(4);
end;
ShowMessage(w.Caption);
ShowMessage(w.Count);
ShowMessage(Widget.Count);
with TPasWidget(w), Widget do Caption := 'inner wins';
ShowMessage(w.Caption);
ShowMessage(Widget.Caption);
