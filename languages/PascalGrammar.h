#pragma once
// The grammar of the Pascal-like script syntax, one rule per line. The rule
// index (line number from 0) is how the compiler attaches its handlers, so the
// order of the lines is part of the contract: never reorder, insert or remove
// a line, and keep unreferenced rules in their places. The text has no
// leading or trailing line break, so it splits into exactly one line per rule.
//
// `try` and `repeat` end at a word end (~): they open a list of statements,
// and without it a call such as `TryLock;` would also be tried as `try` plus
// the statement `Lock`, re-reading everything after it; a run of such calls
// then took time doubling with every call.

namespace velmora {

inline constexpr const char PascalSyntaxGrammar[] = R"grammar(<program>: [program {@|_}[({@|#|_})][ ;]] [<libraries>] [<globaldecl>] [( <subroutine>)] <main>
<globaldecl>:({<constdecl>|<vardecl>})
<main>:[[({<constdecl>|<vardecl>})]{<block>[ .] |(<statement> )}]
<libraries>:[({<uses>|<imports>} )]
<uses>R:uses <id>[( , <id>)][ ;]
<imports>R:imports <id>[( , <id>)][ ;]
<subroutine>:{<procedure> <inputargs>|<function> <inputargs> [":" <id>]} [; ]{<external>|<forward>|[({<constdecl>|<vardecl>})] {<block>|<statement>}}
<callingConvention>:{stdcall|safecall|cdecl|pascal|register}
<external>:[<callingConvention> [; ]]external <filename> [name '<constname>'] [; ]
<filename>:$
<forward>:forward[ ;]
<procedure>:procedure <label>
<function>:function <label>
<inputargs>:["(" {<byref>|<byval>}[( ; {<byref>|<byval>})] ")"]
<byref>:var~ <varname>[( , <varname>)][ ":" <vartype>]
<byval>:<varname>[( , <varname>)][ ":" <vartype>]
<constdecl>:(const (<constexpr>[ ;] ))
<constexpr>:<constname> "=" <expression>
<constname>:{@|_}[({@|#|_})]
<vardecl>:(var~ (<varlist>[ ;] ))
<varlist>:<id>[( , <id>)][ ":" <vartype>]
<varname>:<id>
<vartype>:{@|_}[({@|#|_})]
<statement>:{<if>|<for>|<while>|<repeat>|<assign>|<try>|<call>|<case>|<with>}[ ;]
<block>:begin~ [({<block>|<statement>} )]end[ ;]
<call>:<id><arg_list><indexing><call_code>[.<call>]
<call_code>:[ as <as_class>]
<call_ptr>:<id><arg_list><indexing><call_ptr_code>[.<call_ptr>]
<call_ptr_code>:[ as <as_class>]
<data_val>:<id><arg_list><indexing><data_val_code>[.<data_val>]
<data_val_code>:[ as <as_class>]
<data_ref>:<id><arg_list><indexing><data_ref_code>[.<data_ref>]
<data_ref_code>:[ as <as_class>]
<arg_list>:[ "(" [<expression> [(, <expression> )]]")"]
<indexing>:[( "[" <expression> [(, <expression> )]"]")]
<assign>R:<data_ref> := <expression>
<push_output>:
<for>:{<for_control> [step <step>]|<for_downto_control>} do {<block>|<statement>}
<for_control>:for <id> := <expression> to <expression>
<for_downto_control>:for <id> := <expression> downto <expression>
<step>:[{-|+}](#)[.(#)][e[{-|+}](#)]
<while>:while <while_control> do {<block>|<statement>}
<while_control>:<expression>
<repeat>:repeat~ [({<block>|<statement>} )] <until>
<until>:until <expression>
<if>:if <expression> <then> [<else>]
<then>:then {<block>|<statement>}
<else>:else {<block>|<statement>}
<expression>:{[<unary>]{<data_val>|"(" <expression> ")"}|<hex>|<real>|<string>|<vector>}[( <operator> {[<unary>]{<data_val>|"(" <expression> ")"}|<hex>|<real>|<string>|<vector>})]
<operator>:{"^"|*|/|and~|+|-|or~|"<>"|">="|"<="|"="|">"|"<"|div~|mod~|xor~|shl~|shr~|is~}
<unary>:{not~ |-|+}
<label>:<id>
<id>:{@|_}[({@|#|_})]
<real>:[{-|+}](#)[<frac>][<exp>]
<hex>:"$"({#|a|b|c|d|e|f})
<frac>:.(#)
<exp>:e[{-|+}](#)
<string>:({$|"#"(#)})
<vector>:"[" [<expression> [(, <expression> )]]"]"
<try>:try~ <try_statements>{<finally>|<except>} <try_upshot>end
<finally>:finally
<except>:except
<try_statements>:[({<block>|<statement>} )]
<try_upshot>:[({<block>|<statement>} )]
<case>:case <case_expr> of <case_branch> end
<case_expr>:<expression>
<case_branch>:{<case_test> [(, <case_test> )]: <case_match>[ <case_branch>]|[else {<block>|<statement>}]}
<case_test>:<expression>
<case_match>:{<block>|<statement>}
<with>:with <with_obj> [(, <with_obj> )]do {<block>|<statement>}
<with_obj>:<data_val>
<as_class>:{@|_}[({@|#|_})])grammar";

} // namespace velmora
