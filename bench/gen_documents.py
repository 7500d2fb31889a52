#!/usr/bin/env python3
"""Writes the benchmark's documents. For each count N after OUTDIR (or after
"requests"), OUTDIR/requests-N.xml holds N requests in a fixed rotation of
the payment method, ship method and customer message add and query requests,
with typical values, some of them invalid (a name too long, a boolean,
count, status or criterion that is not one: about 7% of the requests; a few
carry a date that is not one, which the protocol holds unchecked).
For each count N after "invoices", OUTDIR/invoices-N.xml holds N invoice add
requests of one to eight lines, now and then a line group among them, a
quarter of them defining a macro for their TxnID (a name of their own in the
document); about 7% are invalid (a reference number too long, or an amount
that is not one). For each count N after "mixed", OUTDIR/mixed-N.xml holds
N requests as a message set of a business holds them: customer adds (with a
bill address, terms, balance and credit limit), service, non-inventory and
inventory item adds, invoice adds as above and a few list queries, in a
deterministic mix; about 7% are invalid (a name too long, or an amount or
price that is not one). For each count N after "value", OUTDIR/value-N.xml holds
one request whose requestID attribute is a single value of N MiB: one token
that the driver's chunks must not make expat scan again and again. For each
count N after "defining", OUTDIR/defining-N.xml holds one invoice add of N
lines that each define a macro for their TxnLineID (L0 to L<N-1>),
OUTDIR/plain-N.xml the same lines without defining, and OUTDIR/using-N.xml
one payment applied to N transactions, each named by one of those macros. The same arguments always give the same bytes.

usage: gen_documents.py OUTDIR [requests] N... [invoices N...] [mixed N...] [value N...] [defining N...]
"""
import os
import sys

WORDS = ["Cash", "Check", "Visa", "Master", "Card", "Gift", "Wire", "Trade", "Net", "Store", "Credit",
         "Debit", "Truck", "Air", "Ground", "Express", "Freight", "Pickup", "Courier", "Mail",
         "Thanks", "for", "your", "business", "Payment", "is", "due", "within", "thirty", "days", "of",
         "the", "invoice", "date", "late", "fees", "may", "apply", "We", "appreciate", "you"]

# The longest valid name of each list.
NAME_MAX = {"PaymentMethod": 31, "ShipMethod": 15, "CustomerMsg": 101}
LISTS = ["PaymentMethod", "ShipMethod", "CustomerMsg"]


class Lcg:
    """A generator of its own, so no library version changes the output."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return self.state >> 33

    def below(self, n):
        return self.next() % n

    def pick(self, items):
        return items[self.below(len(items))]


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def name(rng, limit):
    words = []
    while True:
        word = rng.pick(WORDS)
        candidate = " ".join(words + [word])
        if len(candidate) > limit or (words and rng.below(3) == 0):
            break
        words.append(word)
    return " ".join(words) or "X"


def list_id(rng):
    return "%X-%d" % (0x80000000 + rng.below(0x10000), 1193421066 + rng.below(100000))


def date_time(rng):
    return "2024-%02d-%02dT%02d:%02d:%02d" % (1 + rng.below(12), 1 + rng.below(28), rng.below(24),
                                              rng.below(60), rng.below(60))


def add_request(out, rng, lst, number, invalid):
    limit = NAME_MAX[lst]
    value = name(rng, limit)
    active = rng.pick(["true", "false", "1", "0"])
    if invalid == 1:
        value = (value + " " + "x" * limit)[: limit + 1 + rng.below(8)]
    elif invalid == 2:
        active = rng.pick(["yes", "no", "TRUE", ""])
    out.append('  <%sAddRq requestID="%d">\n    <%sAdd>\n' % (lst, number, lst))
    out.append("      <Name>%s</Name>\n" % escape(value))
    if lst != "CustomerMsg" or rng.below(2) == 0 or invalid == 2:
        out.append("      <IsActive>%s</IsActive>\n" % active)
    out.append("    </%sAdd>\n  </%sAddRq>\n" % (lst, lst))


def query_request(out, rng, lst, number, invalid):
    out.append('  <%sQueryRq requestID="%d">\n' % (lst, number))
    shape = rng.below(4)
    if shape == 0:  # by identity
        for _ in range(1 + rng.below(3)):
            out.append("    <ListID>%s</ListID>\n" % list_id(rng))
    elif shape == 1:  # by full name
        for _ in range(1 + rng.below(2)):
            out.append("    <FullName>%s</FullName>\n" % escape(name(rng, NAME_MAX[lst])))
    else:  # by filters
        out.append("    <MaxReturned>%s</MaxReturned>\n" % ("0" if invalid == 1 else str(1 + rng.below(500))))
        status = "Sometimes" if invalid == 2 else rng.pick(["ActiveOnly", "InactiveOnly", "All"])
        out.append("    <ActiveStatus>%s</ActiveStatus>\n" % status)
        if shape == 2:
            out.append("    <FromModifiedDate>%s</FromModifiedDate>\n" % date_time(rng))
            out.append("    <ToModifiedDate>%s</ToModifiedDate>\n" %
                       ("2024-13-45T99:00:00" if invalid == 3 else date_time(rng)))
            criterion = "Anywhere" if invalid == 4 else rng.pick(["StartsWith", "Contains", "EndsWith"])
            out.append("    <NameFilter>\n      <MatchCriterion>%s</MatchCriterion>\n"
                       "      <Name>%s</Name>\n    </NameFilter>\n" % (criterion, escape(rng.pick(WORDS))))
        else:
            out.append("    <NameRangeFilter>\n      <FromName>%s</FromName>\n      <ToName>%s</ToName>\n"
                       "    </NameRangeFilter>\n" % (rng.pick(WORDS[:10]), rng.pick(WORDS[10:])))
    out.append("  </%sQueryRq>\n" % lst)


def document(count):
    rng = Lcg(count)
    out = ['<?xml version="1.0" encoding="utf-8"?>\n<VDXMLMsgsRq>\n']
    for number in range(1, count + 1):
        lst = LISTS[number % 3]
        # One in eight invalid, in one of the ways the request can be.
        invalid = 1 + rng.below(4) if rng.below(8) == 0 else 0
        if (number // 3) % 2 == 0:
            add_request(out, rng, lst, number, min(invalid, 2))
        else:
            query_request(out, rng, lst, number, invalid)
    out.append("</VDXMLMsgsRq>\n")
    return "".join(out)


# --- invoices ----------------------------------------------------------------------

CUSTOMERS = ["Abbott Supply", "Baker & Sons", "Cedar Hardware", "Delta Foods", "Elm Street Cafe",
             "Fairview Clinic", "Granite Works", "Harbor Marine", "Iris Florist", "Juniper Books"]
ITEMS = ["Widget", "Gadget", "Bracket", "Hinge", "Fastener Kit", "Cable 2m", "Service Hour",
         "Installation", "Delivery", "Paint <white>", "Panel 4x8", "Bolt M8"]
GROUPS = ["Starter Kit", "Install Bundle", "Repair Set"]
REF_MAX = 11


def money(cents):
    return "%d.%02d" % (cents // 100, cents % 100)


def invoice_line(out, rng, bad_amount):
    quantity = 1 + rng.below(40)
    if rng.below(4) == 0:  # a fractional quantity: quarters of a unit
        quarters = 1 + rng.below(3)
        quantity_text = "%d.%d" % (quantity, 25 * quarters)
        quantity_hundredths = quantity * 100 + 25 * quarters
    else:
        quantity_text = str(quantity)
        quantity_hundredths = quantity * 100
    rate = 100 + rng.below(50000)
    amount = money(quantity_hundredths * rate // 100)
    if bad_amount:
        amount = rng.pick([amount.split(".")[0], amount[:-1], "ten", amount + ".5"])
    out.append("      <InvoiceLineAdd>\n        <ItemRef>\n          <FullName>%s</FullName>\n"
               "        </ItemRef>\n" % escape(rng.pick(ITEMS)))
    if rng.below(3) != 0:
        out.append("        <Desc>%s</Desc>\n" % escape(name(rng, 60)))
    out.append("        <Quantity>%s</Quantity>\n        <Rate>%s</Rate>\n        <Amount>%s</Amount>\n"
               "      </InvoiceLineAdd>\n" % (quantity_text, money(rate), amount))


def invoice_group(out, rng):
    out.append("      <InvoiceLineGroupAdd>\n        <ItemGroupRef>\n          <FullName>%s</FullName>\n"
               "        </ItemGroupRef>\n        <Quantity>%d</Quantity>\n      </InvoiceLineGroupAdd>\n"
               % (rng.pick(GROUPS), 1 + rng.below(3)))


def invoice_request(out, rng, number, invalid):
    ref = "INV-%05d" % number
    if invalid == 1:
        ref = ("INV-2024-%06d" % number)[: REF_MAX + 1 + rng.below(5)]
    # The request's own number makes the macro name unique in the document.
    macro = ' defMacro="Inv%d:TxnID"' % number if rng.below(4) == 0 else ""
    out.append('  <InvoiceAddRq requestID="%d">\n    <InvoiceAdd%s>\n' % (number, macro))
    out.append("      <CustomerRef>\n        <FullName>%s</FullName>\n      </CustomerRef>\n"
               % escape(rng.pick(CUSTOMERS)))
    out.append("      <TxnDate>2024-%02d-%02d</TxnDate>\n" % (1 + rng.below(12), 1 + rng.below(28)))
    out.append("      <RefNumber>%s</RefNumber>\n" % ref)
    if rng.below(2) == 0:
        out.append("      <Memo>%s</Memo>\n" % escape(name(rng, 80)))
    lines = 1 + rng.below(8)
    bad_line = rng.below(lines) if invalid == 2 else -1
    for line in range(lines):
        invoice_line(out, rng, line == bad_line)
        if rng.below(6) == 0:
            invoice_group(out, rng)
    out.append("    </InvoiceAdd>\n  </InvoiceAddRq>\n")


def invoices(count):
    rng = Lcg(count ^ 0x494E56)
    out = ['<?xml version="1.0" encoding="utf-8"?>\n<VDXMLMsgsRq>\n']
    for number in range(1, count + 1):
        # One in fourteen invalid: a reference number too long or a bad amount.
        invalid = 1 + rng.below(2) if rng.below(14) == 0 else 0
        invoice_request(out, rng, number, invalid)
    out.append("</VDXMLMsgsRq>\n")
    return "".join(out)


# --- a mixed message set -----------------------------------------------------------

FIRST = ["Anna", "Ben", "Carla", "David", "Erin", "Frank", "Grace", "Hugo", "Ines", "Jonas", "Karin", "Liam"]
LAST = ["Abbott", "Baker", "Carter", "Dalton", "Ellis", "Fischer", "Garcia", "Hansen", "Ibsen", "Jensen"]
STREETS = ["Main Street", "Elm Road", "Harbor Way", "Mill Lane", "Station Road", "Park Avenue"]
CITIES = ["Springfield", "Riverton", "Lakeside", "Fairview", "Greenville", "Kingston"]
COUNTRIES = ["US", "UK", "Canada", "Ireland"]
TERMS = ["Net 15", "Net 30", "Net 60", "Due on receipt"]
ACCOUNTS = ["Sales", "Services", "Materials", "Consulting Income", "Other Income"]
CUSTOMER_MAX = 41
ITEM_MAX = 31
ITEM_KINDS = ["Service", "NonInventory", "Inventory"]


def customer_request(out, rng, number, invalid):
    first, last = rng.pick(FIRST), rng.pick(LAST)
    company = "%s %s" % (last, rng.pick(["Supply", "& Sons", "Hardware", "Foods", "Works", "Marine"]))
    customer = "%s %d" % (company, number)
    if invalid == 1:
        customer = (customer + " " + "x" * CUSTOMER_MAX)[: CUSTOMER_MAX + 1 + rng.below(8)]
    balance = money(rng.below(500000))
    limit = money(100000 * (1 + rng.below(50)))
    if invalid == 2:
        limit = rng.pick([limit.split(".")[0], limit[:-1], "lots"])
    out.append('  <CustomerAddRq requestID="%d">\n    <CustomerAdd>\n' % number)
    out.append("      <Name>%s</Name>\n      <IsActive>%s</IsActive>\n" % (escape(customer), rng.pick(["true", "false"])))
    out.append("      <CompanyName>%s</CompanyName>\n      <FirstName>%s</FirstName>\n"
               "      <LastName>%s</LastName>\n" % (escape(company), first, last))
    out.append("      <BillAddress>\n        <Addr1>%d %s</Addr1>\n        <City>%s</City>\n"
               "        <PostalCode>%05d</PostalCode>\n        <Country>%s</Country>\n      </BillAddress>\n"
               % (1 + rng.below(999), rng.pick(STREETS), rng.pick(CITIES), rng.below(100000),
                  rng.pick(COUNTRIES)))
    out.append("      <Phone>555-%04d</Phone>\n" % rng.below(10000))
    out.append("      <TermsRef>\n        <FullName>%s</FullName>\n      </TermsRef>\n" % rng.pick(TERMS))
    if rng.below(2) == 0:
        out.append("      <OpenBalance>%s</OpenBalance>\n      <OpenBalanceDate>2024-%02d-%02d</OpenBalanceDate>\n"
                   % (balance, 1 + rng.below(12), 1 + rng.below(28)))
    out.append("      <AccountNumber>C-%06d</AccountNumber>\n      <CreditLimit>%s</CreditLimit>\n"
               % (number, limit))
    out.append("    </CustomerAdd>\n  </CustomerAddRq>\n")


def account_ref(element, rng, indent):
    return "%s<%s>\n%s  <FullName>%s</FullName>\n%s</%s>\n" % (indent, element, indent, rng.pick(ACCOUNTS), indent,
                                                                element)


def item_request(out, rng, number, kind, invalid):
    item = "%s %d" % (rng.pick(ITEMS), number)
    if invalid == 1:
        item = (item + " " + "x" * ITEM_MAX)[: ITEM_MAX + 1 + rng.below(8)]
    price = money(100 + rng.below(50000))
    if invalid == 2:
        price = rng.pick(["cheap", price + "x", "1.2.3"])
    out.append('  <Item%sAddRq requestID="%d">\n    <Item%sAdd>\n' % (kind, number, kind))
    out.append("      <Name>%s</Name>\n      <IsActive>%s</IsActive>\n" % (escape(item), rng.pick(["true", "false"])))
    if kind == "Inventory":
        out.append("      <SalesDesc>%s</SalesDesc>\n      <SalesPrice>%s</SalesPrice>\n" % (escape(name(rng, 60)), price))
        out.append(account_ref("IncomeAccountRef", rng, " " * 6))
        out.append("      <PurchaseDesc>%s</PurchaseDesc>\n      <PurchaseCost>%s</PurchaseCost>\n"
                   % (escape(name(rng, 60)), money(50 + rng.below(25000))))
        out.append("      <COGSAccountRef>\n        <FullName>Cost of Goods Sold</FullName>\n      </COGSAccountRef>\n"
                   "      <AssetAccountRef>\n        <FullName>Inventory Asset</FullName>\n      </AssetAccountRef>\n")
        out.append("      <ReorderPoint>%d</ReorderPoint>\n      <QuantityOnHand>%d</QuantityOnHand>\n"
                   % (rng.below(50), rng.below(1000)))
    else:
        out.append("      <SalesOrPurchase>\n        <Desc>%s</Desc>\n        <Price>%s</Price>\n"
                   % (escape(name(rng, 60)), price))
        out.append(account_ref("AccountRef", rng, " " * 8))
        out.append("      </SalesOrPurchase>\n")
    out.append("    </Item%sAdd>\n  </Item%sAddRq>\n" % (kind, kind))


def mixed(count):
    rng = Lcg(count ^ 0x4D4958)
    out = ['<?xml version="1.0" encoding="utf-8"?>\n<VDXMLMsgsRq>\n']
    for number in range(1, count + 1):
        # One in fourteen invalid, in one of two ways each kind can be.
        invalid = 1 + rng.below(2) if rng.below(14) == 0 else 0
        kind = rng.below(100)
        if kind < 30:
            customer_request(out, rng, number, invalid)
        elif kind < 66:
            item_request(out, rng, number, ITEM_KINDS[(kind - 30) // 12], invalid)
        elif kind < 92:
            invoice_request(out, rng, number, invalid)
        else:
            query_request(out, rng, LISTS[kind % 3], number, invalid)
    out.append("</VDXMLMsgsRq>\n")
    return "".join(out)


# --- one very large value ----------------------------------------------------------


def large_value(mebibytes):
    digits = "0123456789" * 6 + "ABCD"  # 64 characters
    value = digits * (mebibytes << 14)
    return ('<?xml version="1.0" encoding="utf-8"?>\n<VDXMLMsgsRq>\n  <PaymentMethodAddRq requestID="%s">\n'
            "    <PaymentMethodAdd>\n      <Name>Cash</Name>\n    </PaymentMethodAdd>\n  </PaymentMethodAddRq>\n"
            "</VDXMLMsgsRq>\n" % value)


# --- one request of many defining lines, one of many uses ---------------------------


def defining(count, define=True):
    out = ['<?xml version="1.0" encoding="utf-8"?>\n<VDXMLMsgsRq>\n  <InvoiceAddRq requestID="1">\n'
           '    <InvoiceAdd defMacro="Inv:TxnID">\n'
           '      <CustomerRef><FullName>Sample Customer</FullName></CustomerRef>\n']
    for i in range(count):
        attribute = ' defMacro="L%d:TxnLineID"' % i if define else ""
        out.append('      <InvoiceLineAdd%s><ItemRef><FullName>Widget</FullName></ItemRef>'
                   '<Quantity>1</Quantity></InvoiceLineAdd>\n' % attribute)
    out.append("    </InvoiceAdd>\n  </InvoiceAddRq>\n</VDXMLMsgsRq>\n")
    return "".join(out)


def using(count):
    out = ['<?xml version="1.0" encoding="utf-8"?>\n<VDXMLMsgsRq>\n  <ReceivePaymentAddRq requestID="1">\n'
           '    <ReceivePaymentAdd>\n'
           '      <CustomerRef><FullName>Sample Customer</FullName></CustomerRef>\n']
    for i in range(count):
        out.append('      <AppliedToTxnAdd><TxnID useMacro="L%d">placeholder</TxnID>'
                   '<PaymentAmount>1.00</PaymentAmount></AppliedToTxnAdd>\n' % i)
    out.append("    </ReceivePaymentAdd>\n  </ReceivePaymentAddRq>\n</VDXMLMsgsRq>\n")
    return "".join(out)


def write(path, text):
    # Rewritten only when different, so a build does not redo what depends
    # on it.
    try:
        with open(path, "rb") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(text)


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    outdir = argv[0]
    os.makedirs(outdir, exist_ok=True)
    families = {"requests": document, "invoices": invoices, "mixed": mixed, "value": large_value,
                "defining": defining}
    family = "requests"
    for arg in argv[1:]:
        if arg in families:
            family = arg
            continue
        count = int(arg)
        path = os.path.join(outdir, "%s-%d.xml" % (family, count))
        write(path, families[family](count).encode("utf-8"))
        if family == "defining":
            write(os.path.join(outdir, "plain-%d.xml" % count), defining(count, False).encode("utf-8"))
            write(os.path.join(outdir, "using-%d.xml" % count), using(count).encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1:])
